// Start-up of the key management tool: one instance per Windows session, the two
// special starts ("OpenPLW" opens the bank's web site, "kill" closes the running
// instance), and the main dialog run modally. The program ends with the dialog.
#pragma once

#include <windows.h>

namespace z7::tool {

class CQuillToolsDlg;

class CQuillToolsApp {
public:
    // Readies what the whole run shares, in this order: the hyperlink window class, the
    // provider module's binding, then (with the application) the key notice message.
    explicit CQuillToolsApp(HINSTANCE instance);
    CQuillToolsApp(const CQuillToolsApp&) = delete;
    CQuillToolsApp& operator=(const CQuillToolsApp&) = delete;

    // Runs the start to its end; the program's exit code.
    int run();

    // The main dialog while it runs; null before and after.
    CQuillToolsDlg* mainDialog() const { return mainDialog_; }

private:
    void createActivationWindow();
    static LRESULT CALLBACK activationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    CQuillToolsDlg* mainDialog_ = nullptr;
};

} // namespace z7::tool
