// Drop targets that let a window accept files dragged from the desktop's
// file manager. TGenericVCLDropTarget registers one windowed control as a
// drop target and turns the four drop-target calls into virtual methods;
// TFileDropTarget reads the dropped file list and raises events with the
// names, the mouse position in the control's client coordinates and the
// shift state.
#pragma once

#include "platform/ole/dragdrop.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/stringlist.h"

#include <functional>

class TGenericVCLDropTarget;

// The drop-target object registered for the window; it hands every call to
// its owner. Not reference-counted: the owner creates and deletes it.
class TDropTargetImpl : public IDropTarget {
public:
    explicit TDropTargetImpl(TGenericVCLDropTarget *Owner) : m_owner(Owner) {}
    ~TDropTargetImpl() override = default;
    HRESULT QueryInterface(const IID &riid, void **ppv) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT DragEnter(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) override;
    HRESULT DragOver(DWORD KeyState, POINTL Point, DWORD *Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) override;

private:
    TGenericVCLDropTarget *m_owner;
};

class TGenericVCLDropTarget : public TComponent {
public:
    explicit TGenericVCLDropTarget(TComponent *Owner);
    ~TGenericVCLDropTarget() override;
    AnsiString ClassName() const override { return "TGenericVCLDropTarget"; }

    TWinControl *GetTargetControl() const { return TargetControl; }
    // Registers Value's window (revoking a previous registration); a control
    // with neither a parent nor visibility is not registered. Failure is
    // silent: Registered stays false.
    void SetDropTarget(TWinControl *Value);
    bool GetRegistered() const { return Registered; }

    virtual HRESULT DragEnter(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) = 0;
    virtual HRESULT DragOver(DWORD KeyState, POINTL Point, DWORD *Effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) = 0;

protected:
    TDropTargetImpl *FDropTargetImpl = nullptr;
    TWinControl *TargetControl = nullptr;
    HWND FTargetHandle = nullptr;
    bool Registered = false;
};

// The answer of a refused drag position.
constexpr HRESULT kDropRefused = HRESULT(-1);

class TFileDropTarget : public TGenericVCLDropTarget {
public:
    explicit TFileDropTarget(TComponent *Owner) : TGenericVCLDropTarget(Owner) {}
    AnsiString ClassName() const override { return "TFileDropTarget"; }

    HRESULT DragEnter(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) override;
    HRESULT DragOver(DWORD KeyState, POINTL Point, DWORD *Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) override;

    // Sender is the target control; x, y in its client coordinates; the
    // list lives only during the call. Accept starts true.
    std::function<void(TObject *Sender, int x, int y, TShiftState Shift, TTntStringList *FileList, bool &Accept)>
        OnDragEnter;
    std::function<void(TObject *Sender, int x, int y, TShiftState Shift, bool &Accept)> OnDragOver;
    std::function<void(TObject *Sender)> OnDragLeave;
    std::function<void(TObject *Sender, int x, int y, TShiftState Shift, TTntStringList *FileList)> OnDrop;

private:
    static TShiftState ShiftOf(DWORD KeyState);
};
