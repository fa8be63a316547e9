#include "registers/register_windows_ui.h"

#include "app/main_window.h"
#include "registers/pattern_environment_dialog.h"

void installRegisterWindows(TForm1 &main)
{
    auto *form22 = new TForm22(main);
    main.languageWindows.append(form22);
}
