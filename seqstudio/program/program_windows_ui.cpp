/*
 * Builds the program window from pointers into the main window's requests, command table, pattern
 * table, program state and file name, then wires it to the main window, the pattern grid and the
 * pattern designer through callbacks and signal connections. The window is stored in
 * main.programWindow, so programWindowOf returns nullptr until this has run. The window and its
 * register viewer and input box are added to the main window's language windows. The grid and
 * designer callbacks are set only when those windows are found.
 */
#include "program/program_windows_ui.h"

#include "app/main_window.h"
#include "pattern/pattern_designer_window.h"
#include "pattern/pattern_grid_dialog.h"
#include "pattern/pattern_windows_ui.h"
#include "program/input_box_dialog.h"
#include "program/program_window.h"
#include "program/register_viewer_window.h"

#include <QAction>
#include <QPushButton>

TForm16 *installProgramWindows(TForm1 &main)
{
    // The context keeps pointers into the main window and a lambda that captures it by reference,
    // which is why the window is deleted when the main window is destroyed.
    ProgramWindowContext context;
    context.requests = &main.requests();
    context.commands = &main.commandTable();
    context.patterns = &main.PatternTable;
    context.programModState = &main.ProgramModState;
    context.currentFileName = &main.CurrentFileName;
    context.languageText = [&main](int n) { return main.languageText(n); };
    // A window of its own (no parent), deleted with the main window.
    auto *w = new TForm16(context);
    QObject::connect(&main, &QObject::destroyed, w, [w] { delete w; });
    main.programWindow = w;
    main.languageWindows << w << w->registerViewer() << w->inputBox();

    // The pattern grid picks pattern numbers; the designer's execute button
    // rests while a program runs.
    if (TForm15 *grid = patternGridOf(main)) {
        // Converts the grid's Pick into a PatternPick field by field: cancelled, number and start
        // edge.
        w->pickPattern = [grid](const QString &fileName) {
            const TForm15::Pick p = grid->PickPattern(fileName);
            return PatternPick{p.cancelled, p.number, p.staEdge};
        };
    }
    if (TForm14 *designer = patternDesignerOf(main)) {
        w->designerGoEnabled = [designer, &main](bool on) {
            const ServiceRequests &req = main.requests();
            // Execute is enabled only when it is asked on, the service reports LinkUp == 1 and the
            // chip address is above zero; for example, on with ChipAddress 0 still disables it.
            designer->B_GO->setEnabled(on && req.LinkUp == 1 && req.ChipAddress > 0);
        };
    }
    QObject::connect(&main, &TForm1::programTimerStopRequested, w, &TForm16::stopRunTimerFromService);
    QObject::connect(&main, &TForm1::excitationIndicatorsChanged, w, &TForm16::showExcitation);
    QObject::connect(main.LoadProgramP, &QAction::triggered, w, &TForm16::LoadProgramFromMainMenu);
    QObject::connect(main.SaveProgramR, &QAction::triggered, w, &TForm16::SaveProgramFromMainMenu);

    // Close offers to save: the program first, then whatever was offered before.
    auto previous = main.saveProgramAndPatterns;
    // The new handler chains onto whatever handler was stored before, so earlier save offers are
    // kept and run after the program's.
    main.saveProgramAndPatterns = [w, previous] {
        w->SaveProgram();
        if (previous)
            previous();
    };
    return w;
}

// qobject_cast gives nullptr when the stored pointer is null or does not hold a TForm16.
TForm16 *programWindowOf(TForm1 &main) { return qobject_cast<TForm16 *>(main.programWindow.data()); }
