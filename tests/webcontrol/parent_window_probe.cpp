// Finds the soft keyboard's owner window as the control does inside its host program,
// and ends with that window's handle as its exit code (0 for none). Copied under a host
// program's name, it stands for that host.
#include "browser_window.h"

int main()
{
    return static_cast<int>(reinterpret_cast<UINT_PTR>(z7::web::FindParentWindow()));
}
