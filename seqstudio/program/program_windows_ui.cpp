#include "program/program_windows_ui.h"

#include "app/main_window.h"
#include "program/input_box_dialog.h"
#include "program/program_window.h"
#include "program/register_viewer_window.h"

#include <QAction>

TForm16 *installProgramWindows(TForm1 &main)
{
    ProgramWindowContext context;
    context.requests = &main.requests();
    context.commands = &main.commandTable();
    context.patterns = &main.PatternTable;
    context.programModState = &main.ProgramModState;
    context.languageText = [&main](int n) { return main.languageText(n); };
    // A window of its own (no parent), deleted with the main window.
    auto *w = new TForm16(context);
    QObject::connect(&main, &QObject::destroyed, w, [w] { delete w; });
    main.programWindow = w;
    main.languageWindows << w << w->registerViewer() << w->inputBox();

    QObject::connect(&main, &TForm1::programTimerStopRequested, w, &TForm16::stopRunTimerFromService);
    QObject::connect(&main, &TForm1::excitationIndicatorsChanged, w, &TForm16::showExcitation);
    QObject::connect(main.LoadProgramP, &QAction::triggered, w, &TForm16::LoadProgramFromMainMenu);
    QObject::connect(main.SaveProgramR, &QAction::triggered, w, &TForm16::SaveProgramFromMainMenu);

    // Close offers to save: the program first, then whatever was offered before.
    auto previous = main.saveProgramAndPatterns;
    main.saveProgramAndPatterns = [w, previous] {
        w->SaveProgram();
        if (previous)
            previous();
    };
    return w;
}
