// The tray icon over QSystemTrayIcon.
#include "trayicon.h"

#include "platform/vcl/graphics.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <utility>

namespace {

// Empty until SetNotifyIconBackend installs something, so until then every call goes to
// QtNotifyIcon.
TNotifyIconBackend s_backend;

using Key = std::pair<HWND, UINT>;

// Built on first use as a function-local static. The key is window plus identifier, so each pair
// has at most one icon, and erasing an entry destroys its QSystemTrayIcon with it.
std::map<Key, std::unique_ptr<QSystemTrayIcon>> &icons()
{
    static std::map<Key, std::unique_ptr<QSystemTrayIcon>> map;
    return map;
}

void Apply(QSystemTrayIcon *tray, const TNotifyIconData &Data)
{
    // A null or empty icon leaves the current picture in place even when NIF_ICON is set.
    if ((Data.Flags & NIF_ICON) && Data.Icon && !Data.Icon->Empty())
        tray->setIcon(QIcon(QPixmap::fromImage(Data.Icon->Image())));
    if (Data.Flags & NIF_TIP)
        tray->setToolTip(QString::fromStdU16String(Data.Tip.str()));
    // A balloon needs both NIF_INFO and non-empty text; an InfoFlags value outside the three known
    // ones gives no picture.
    if ((Data.Flags & NIF_INFO) && !Data.Info.IsEmpty()) {
        const QSystemTrayIcon::MessageIcon icon = Data.InfoFlags == NIIF_INFO      ? QSystemTrayIcon::Information
                                                  : Data.InfoFlags == NIIF_WARNING ? QSystemTrayIcon::Warning
                                                  : Data.InfoFlags == NIIF_ERROR   ? QSystemTrayIcon::Critical
                                                                                   : QSystemTrayIcon::NoIcon;
        tray->showMessage(QString::fromStdU16String(Data.InfoTitle.str()), QString::fromStdU16String(Data.Info.str()),
                          icon, int(Data.Timeout));
    }
}

bool QtNotifyIcon(UINT Message, const TNotifyIconData &Data)
{
    const Key key {Data.Wnd, Data.ID};
    auto it = icons().find(key);
    switch (Message) {
    case NIM_ADD: {
        // Adding a pair that already has an icon fails, as does a desktop without a tray host.
        if (it != icons().end() || !QSystemTrayIcon::isSystemTrayAvailable())
            return false;
        auto tray = std::make_unique<QSystemTrayIcon>();
        const HWND wnd = Data.Wnd;
        const UINT id = Data.ID;
        // Without NIF_MESSAGE the callback is 0, and the handlers below post nothing.
        const UINT callback = (Data.Flags & NIF_MESSAGE) ? Data.CallbackMessage : 0;
        // The handlers capture copies of handle, identifier and callback, because Data lives only
        // for this call.
        QObject::connect(tray.get(), &QSystemTrayIcon::activated, [wnd, id, callback](QSystemTrayIcon::ActivationReason r) {
            if (!callback)
                return;
            // Single and double clicks both post WM_LBUTTONDOWN, and the context request posts
            // WM_RBUTTONUP; other reasons, such as a middle click, post nothing.
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                PostMessage(wnd, callback, id, LPARAM(WM_LBUTTONDOWN));
            else if (r == QSystemTrayIcon::Context)
                PostMessage(wnd, callback, id, LPARAM(WM_RBUTTONUP));
        });
        QObject::connect(tray.get(), &QSystemTrayIcon::messageClicked, [wnd, id, callback] {
            if (callback)
                PostMessage(wnd, callback, id, NIN_BALLOONUSERCLICK);
        });
        Apply(tray.get(), Data);
        tray->show();
        // The map owns the icon from here; NIM_DELETE erases the entry, which destroys the icon.
        icons()[key] = std::move(tray);
        return true;
    }
    case NIM_MODIFY:
        if (it == icons().end())
            return false;
        // Modify applies only what its flags name. A new callback message given here does not
        // reach the handlers, which keep the values captured on add.
        Apply(it->second.get(), Data);
        return true;
    case NIM_DELETE:
        if (it == icons().end())
            return false;
        icons().erase(it);
        return true;
    default:
        return false;
    }
}

} // namespace

void SetNotifyIconBackend(TNotifyIconBackend Backend)
{
    s_backend = std::move(Backend);
}

bool Shell_NotifyIcon(UINT Message, const TNotifyIconData &Data)
{
    // The handle is checked before the backend is chosen, so a test backend never sees a stale
    // window.
    if (!IsWindow(Data.Wnd))
        return false;
    return s_backend ? s_backend(Message, Data) : QtNotifyIcon(Message, Data);
}
