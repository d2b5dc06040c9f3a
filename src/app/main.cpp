#include <QApplication>

#include <cstdio>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "style/theme.h"

namespace {

// Without a display the toolkit would abort with a long message; say in one
// line what is missing and how to run the program anyway.
bool displayAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    if (!displayAvailable()) {
        std::fputs("tallyleaf: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                   "start it from a desktop session, or headless with: xvfb-run -a tallyleaf\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    tallyleaf::applyAppTheme(app);

    tallyleaf::TallyleafPage page;
    page.setWindowTitle(page.title());
    page.resize(tallyleaf::theme::WindowSize);
    page.show();
    return app.exec();
}
