// Drop targets over Qt: a registered window's widget accepts drops and
// hands Qt's drag events to the target as the four drop-target calls.
#include "dragdrop.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/controls_qt.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <map>
#include <memory>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT TFileListDataObject::GetFileList(std::vector<WideString> &names)
{
    if (!m_hasFiles)
        return DV_E_FORMATETC;
    names = m_names;
    return S_OK;
}

namespace {

thread_local int t_oleCount = 0;

// The data of a Qt drag: local file URLs make a file list. The URLs are
// read as the bytes they carry: QUrl would decode a name that is no UTF-8
// with U+FFFD in place of its bytes, and so name another file.
class QtDataObject : public IDataObject {
public:
    explicit QtDataObject(const QMimeData *mime) : m_mime(mime) {}
    HRESULT GetFileList(std::vector<WideString> &names) override
    {
        names.clear();
        if (!m_mime || !m_mime->hasUrls())
            return DV_E_FORMATETC;
        for (const std::string &path : hostpath::FromUriList(m_mime->data(QStringLiteral("text/uri-list")).toStdString()))
            names.push_back(hostpath::FromHost(path));
        return names.empty() ? DV_E_FORMATETC : S_OK;
    }

private:
    const QMimeData *m_mime;
};

DWORD keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    DWORD k = DWORD(MouseKeyFlags(buttons, mods));
    if (mods & Qt::AltModifier)
        k |= MK_ALT;
    return k;
}

DWORD effectOf(Qt::DropAction a)
{
    switch (a) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

Qt::DropAction actionOf(DWORD e)
{
    if (e & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (e & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (e & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

POINTL screenPoint(QWidget *w, const QPointF &pos)
{
    QPoint g = w->mapToGlobal(pos.toPoint());
    return POINTL{g.x(), g.y()};
}

// Answers a drag event: accepted with the effect when the target said S_OK
// and left an effect, refused otherwise.
void answer(QDropEvent *e, HRESULT hr, DWORD effect)
{
    if (hr == S_OK && effect != DROPEFFECT_NONE) {
        e->setDropAction(actionOf(effect));
        e->accept();
    } else {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    }
}

struct Registration {
    IDropTarget *target;
    WidgetDropHooks hooks;
};

std::map<HWND, std::unique_ptr<Registration>> &registrations()
{
    static std::map<HWND, std::unique_ptr<Registration>> map;
    return map;
}

} // namespace

HRESULT OleInitialize(void *)
{
    return t_oleCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    if (t_oleCount > 0)
        --t_oleCount;
}

HRESULT RegisterDragDrop(HWND Wnd, IDropTarget *Target)
{
    TWinControl *c = TWinControl::FindControl(Wnd);
    if (!c)
        return DRAGDROP_E_INVALIDHWND;
    if (!Target)
        return E_INVALIDARG;
    auto &regs = registrations();
    if (regs.count(Wnd))
        return DRAGDROP_E_ALREADYREGISTERED;
    auto reg = std::make_unique<Registration>();
    reg->target = Target;
    auto *widget = static_cast<CalyraWidget *>(c->Widget());
    reg->hooks.enter = [Target, widget](QDragEnterEvent *e) {
        QtDataObject data(e->mimeData());
        DWORD effect = effectOf(e->proposedAction());
        HRESULT hr = Target->DragEnter(&data, keyStateOf(e->buttons(), e->modifiers()),
                                       screenPoint(widget, e->position()), &effect);
        answer(e, hr, effect);
        // Keep the drag-over calls coming even when this position is refused.
        if (hr != S_OK && hr != DV_E_FORMATETC)
            e->accept();
    };
    reg->hooks.move = [Target, widget](QDragMoveEvent *e) {
        DWORD effect = effectOf(e->proposedAction());
        HRESULT hr = Target->DragOver(keyStateOf(e->buttons(), e->modifiers()),
                                      screenPoint(widget, e->position()), &effect);
        answer(e, hr, effect);
    };
    reg->hooks.leave = [Target](QDragLeaveEvent *) { Target->DragLeave(); };
    reg->hooks.drop = [Target, widget](QDropEvent *e) {
        QtDataObject data(e->mimeData());
        DWORD effect = effectOf(e->proposedAction());
        HRESULT hr = Target->Drop(&data, keyStateOf(e->buttons(), e->modifiers()),
                                  screenPoint(widget, e->position()), &effect);
        answer(e, hr, effect);
    };
    widget->dropHooks = &reg->hooks;
    widget->setAcceptDrops(true);
    regs[Wnd] = std::move(reg);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND Wnd)
{
    auto &regs = registrations();
    auto it = regs.find(Wnd);
    if (it == regs.end())
        return DRAGDROP_E_NOTREGISTERED;
    if (TWinControl *c = TWinControl::FindControl(Wnd)) {
        auto *widget = static_cast<CalyraWidget *>(c->Widget());
        widget->dropHooks = nullptr;
        widget->setAcceptDrops(false);
    }
    regs.erase(it);
    return S_OK;
}
