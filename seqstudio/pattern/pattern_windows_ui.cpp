/*
 * Creates the comment box, grid, designer and inching window as children of the main window, hooks
 * the grid's load, save and edit callbacks to the application, and keeps PatternsModified and the
 * designer's save item in step.
 */
#include "pattern/pattern_windows_ui.h"

#include "app/main_window.h"
#include "pattern/comment_box_dialog.h"
#include "pattern/inching_window.h"
#include "pattern/pattern_data_file_ui.h"
#include "pattern/pattern_designer_window.h"
#include "pattern/pattern_grid_dialog.h"
#include "registers/pattern_environment_dialog.h"

#include <QAction>

void installPatternWindows(TForm1 &app)
{
    // The accessors find the windows among the main window's children, so once installed a second
    // call finds the designer and returns without creating duplicates.
    if (patternDesignerOf(app))
        return;
    // Creation order follows the constructors' needs: the grid takes the box, the designer takes
    // grid and box, the inching window takes the designer.
    auto *box = new TForm19(&app);
    // Every grid edit marks the patterns modified with 1 through setPatternsModified, so the
    // designer's save item is enabled too.
    auto *grid = new TForm15({&app.PatternTable, [&app](int n) { return app.languageText(n); },
                              [&app] { setPatternsModified(app, 1); }, box},
                             &app);
    grid->loadDataFromFile = [&app] { ReadDataFile(app); };
    grid->saveDataToFile = [&app] { SaveDataFileAs(app); };
    auto *designer = new TForm14(app, *grid, *box, &app);
    auto *inching = new TForm20(app, *designer, &app);

    app.patternDesignerWindow = designer;
    app.inchingWindow = inching;
    app.languageWindows << designer << inching;
    app.inchingWindowActive = [inching] { return inching->isVisible(); };
    // "Set as Default" of the environment dialog may rewrite every pattern.
    if (auto *environment = app.findChild<TForm22 *>())
        environment->patternsChanged = [&app] { setPatternsModified(app, 1); };
}

// Each accessor searches the children on every call and yields null before installPatternWindows
// has run.
TForm14 *patternDesignerOf(TForm1 &app) { return app.findChild<TForm14 *>(); }
TForm15 *patternGridOf(TForm1 &app) { return app.findChild<TForm15 *>(); }
TForm19 *commentBoxOf(TForm1 &app) { return app.findChild<TForm19 *>(); }
TForm20 *inchingWindowOf(TForm1 &app) { return app.findChild<TForm20 *>(); }

void setPatternsModified(TForm1 &app, int value)
{
    app.PatternsModified = value;
    // Before installation only the flag changes.
    if (TForm14 *designer = patternDesignerOf(app)) {
        designer->SaveEEPROMdataD1->setEnabled(value != 0);
        emit designer->patternsModifiedChanged(value);
    }
}
