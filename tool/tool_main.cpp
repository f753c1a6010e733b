// Entry point of the key management tool.
#include "tool_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return z7::tool::CQuillToolsApp(instance).run();
}
