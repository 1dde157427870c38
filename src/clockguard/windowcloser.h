// Closing top-level windows by exact title on an X11 display (the date and time settings of
// a desktop, say). Without a display, or in a build without X11, it does nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace clockguard {

class WindowCloser {
public:
    // `display` empty: the DISPLAY of the environment.
    explicit WindowCloser(QStringList titles, const QString &display = {});
    ~WindowCloser();
    WindowCloser(const WindowCloser &) = delete;
    WindowCloser &operator=(const WindowCloser &) = delete;

    bool available() const { return display_ != nullptr; }
    // Asks every window whose title is one of the titles to close (WM_DELETE_WINDOW, the
    // way a window manager's close button does). Returns how many were asked.
    int closeMatching();

private:
    QStringList titles_;
    void *display_ = nullptr;
};

} // namespace clockguard
