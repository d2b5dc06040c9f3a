#include <QApplication>

#include <cstdio>

#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/tallyleaf_page.h"
#include "app/window_fit.h"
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

void print(const QString &text, std::FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // The command line is read before the window's application exists, so
    // --help and --version work without a display.
    tallyleaf::CommandLine command;
    {
        QCoreApplication arguments(argc, argv);
        tallyleaf::setApplicationIdentity();
        command = tallyleaf::parseCommandLine(QCoreApplication::arguments());
    }
    print(command.output, stdout);
    print(command.error, stderr);
    if (command.exitStatus)
        return *command.exitStatus;

    if (!displayAvailable()) {
        std::fputs("tallyleaf: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                   "start it from a desktop session, or headless with: xvfb-run -a tallyleaf\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    tallyleaf::applyAppTheme(app);

    tallyleaf::TallyleafPage page;
    if (command.file)
        page.openFile(*command.file);
    tallyleaf::placeOnScreen(page, tallyleaf::theme::WindowSize);
    page.show();
    return app.exec();
}
