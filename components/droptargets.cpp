/*
 * Bridges the system's drag-and-drop calls to component events. TGenericVCLDropTarget registers a
 * TDropTargetImpl for one control's window, and that object forwards each drop-target call to its
 * owner's virtual methods. TFileDropTarget reads the file names from the data object, turns the
 * screen point into client coordinates and the key flags into a shift state, then raises its
 * events. No call arrives until SetDropTarget has registered a window. The owner alone creates and
 * deletes the impl.
 */
#include "droptargets.h"

#include <memory>

// ---- TDropTargetImpl ----

HRESULT TDropTargetImpl::QueryInterface(const IID &riid, void **ppv)
{
    if (!ppv)
        return E_INVALIDARG;
    // Both interfaces answer with the same pointer, and no reference is added because the object
    // is not reference-counted.
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
        *ppv = this;
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT TDropTargetImpl::DragEnter(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect)
{
    return m_owner->DragEnter(DataObject, KeyState, Point, Effect);
}

HRESULT TDropTargetImpl::DragOver(DWORD KeyState, POINTL Point, DWORD *Effect)
{
    return m_owner->DragOver(KeyState, Point, Effect);
}

HRESULT TDropTargetImpl::DragLeave()
{
    return m_owner->DragLeave();
}

HRESULT TDropTargetImpl::Drop(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect)
{
    return m_owner->Drop(DataObject, KeyState, Point, Effect);
}

// ---- TGenericVCLDropTarget ----

TGenericVCLDropTarget::TGenericVCLDropTarget(TComponent *Owner) : TComponent(Owner)
{
    // Each component makes one OleInitialize, balanced by the OleUninitialize in the destructor.
    OleInitialize(nullptr);
}

TGenericVCLDropTarget::~TGenericVCLDropTarget()
{
    // The window is revoked before the impl is deleted, so no drop call can reach a freed object.
    if (Registered && TargetControl && FTargetHandle) {
        Registered = false;
        RevokeDragDrop(FTargetHandle);
        TargetControl = nullptr;
        FTargetHandle = nullptr;
    }
    delete FDropTargetImpl;
    FDropTargetImpl = nullptr;
    OleUninitialize();
}

void TGenericVCLDropTarget::SetDropTarget(TWinControl *Value)
{
    // The previous registration is revoked and its impl deleted first, so calling again with the
    // same control registers it anew.
    if (Registered && TargetControl && FTargetHandle)
        RevokeDragDrop(FTargetHandle);
    TargetControl = Value;
    FTargetHandle = nullptr;
    Registered = false;
    delete FDropTargetImpl;
    FDropTargetImpl = nullptr;
    if (!Value)
        return;
    // A control with no parent that is also hidden stays unregistered, though TargetControl still
    // names it.
    if (!Value->GetParent() && !Value->GetVisible())
        return;
    FTargetHandle = Value->GetHandle();
    FDropTargetImpl = new TDropTargetImpl(this);
    // If registration fails, Registered stays false while the handle and impl are kept until the
    // next call or the destructor.
    Registered = RegisterDragDrop(FTargetHandle, FDropTargetImpl) == S_OK;
}

// ---- TFileDropTarget ----

TShiftState TFileDropTarget::ShiftOf(DWORD KeyState)
{
    TShiftState s;
    // Every set flag adds its element, unlike SingleShiftState: Ctrl with the left button gives
    // {ssCtrl, ssLeft}.
    if (KeyState & MK_CONTROL)
        s << ssCtrl;
    if (KeyState & MK_ALT)
        s << ssAlt;
    if (KeyState & MK_SHIFT)
        s << ssShift;
    if (KeyState & MK_LBUTTON)
        s << ssLeft;
    if (KeyState & MK_MBUTTON)
        s << ssMiddle;
    if (KeyState & MK_RBUTTON)
        s << ssRight;
    return s;
}

namespace {

TPoint clientPoint(TWinControl *target, POINTL p)
{
    // Without a target, the screen point is returned unchanged.
    return target ? target->ScreenToClient(Point(p.x, p.y)) : Point(p.x, p.y);
}

// The dragged file names as a string list; S_OK or the data object's refusal.
HRESULT fileList(IDataObject *DataObject, std::unique_ptr<TTntStringList> &List)
{
    std::vector<WideString> names;
    // A null data object reports DV_E_FORMATETC, so the caller returns that code without raising
    // its event.
    const HRESULT hr = DataObject ? DataObject->GetFileList(names) : DV_E_FORMATETC;
    if (hr != S_OK)
        return hr;
    // The list is made only on success; on failure List is left as it was.
    List = std::make_unique<TTntStringList>();
    for (const WideString &n : names)
        List->Add(n);
    return hr;
}

} // namespace

HRESULT TFileDropTarget::DragEnter(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect)
{
    // Without a handler, the drag is accepted without reading the data object, and Effect is left
    // untouched.
    if (!OnDragEnter)
        return S_OK;
    std::unique_ptr<TTntStringList> list;
    const HRESULT hr = fileList(DataObject, list);
    if (hr != S_OK)
        return hr;
    // Copy is the only effect offered; the handler may refuse but cannot choose another effect.
    if (Effect)
        *Effect = DROPEFFECT_COPY;
    const TPoint p = clientPoint(TargetControl, Point);
    bool accept = true;
    OnDragEnter(TargetControl, p.x, p.y, ShiftOf(KeyState), list.get(), accept);
    return accept ? hr : kDropRefused;
}

HRESULT TFileDropTarget::DragOver(DWORD KeyState, POINTL Point, DWORD *Effect)
{
    // Unlike DragEnter, no file list is read here, so the handler gets only the position and shift
    // state.
    if (!OnDragOver)
        return S_OK;
    if (Effect)
        *Effect = DROPEFFECT_COPY;
    const TPoint p = clientPoint(TargetControl, Point);
    bool accept = true;
    OnDragOver(TargetControl, p.x, p.y, ShiftOf(KeyState), accept);
    return accept ? S_OK : kDropRefused;
}

HRESULT TFileDropTarget::DragLeave()
{
    if (OnDragLeave)
        OnDragLeave(TargetControl);
    return S_OK;
}

HRESULT TFileDropTarget::Drop(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect)
{
    if (!OnDrop)
        return S_OK;
    std::unique_ptr<TTntStringList> list;
    const HRESULT hr = fileList(DataObject, list);
    if (hr != S_OK)
        return hr;
    if (Effect)
        *Effect = DROPEFFECT_COPY;
    const TPoint p = clientPoint(TargetControl, Point);
    // The list is freed when Drop returns, so the handler must copy any names it keeps.
    OnDrop(TargetControl, p.x, p.y, ShiftOf(KeyState), list.get());
    return hr;
}
