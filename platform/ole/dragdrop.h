// Drop targets in the manner of OLE drag and drop: a window is registered
// with an IDropTarget, which then receives DragEnter, DragOver, DragLeave and
// Drop with the dragged data, the key state (MK_* flags, plus MK_ALT), the
// mouse position in screen coordinates and the drop effect. Underneath it is
// Qt's drag and drop; the data offers a file list when the drag carries
// local file URLs.
#pragma once

#include "platform/vcl/ustring.h"
#include "platform/win/messages.h"

#include <cstdint>
#include <vector>

using HRESULT = int32_t;
using DWORD = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = HRESULT(0x80040102u);

struct POINTL {
    int32_t x;
    int32_t y;
};

enum : DWORD { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4 };
// Key state flags of drag calls: the mouse-message flags plus Alt.
enum : DWORD { MK_ALT = 0x20 };

struct GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
    friend bool operator==(const GUID &, const GUID &) = default;
};
using IID = GUID;
extern const IID IID_IUnknown;
extern const IID IID_IDropTarget;
extern const IID IID_IDataObject;

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID &riid, void **ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// The dragged data.
class IDataObject {
public:
    virtual ~IDataObject() = default;
    // The dropped file list (the shell's file-drop format) in the source's
    // order; DV_E_FORMATETC when the data holds no file list.
    virtual HRESULT GetFileList(std::vector<WideString> &names) = 0;
};

class IDropTarget : public IUnknown {
public:
    virtual HRESULT DragEnter(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) = 0;
    virtual HRESULT DragOver(DWORD KeyState, POINTL Point, DWORD *Effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject *DataObject, DWORD KeyState, POINTL Point, DWORD *Effect) = 0;
};

// Per-thread set-up; counted, nothing else happens.
HRESULT OleInitialize(void *reserved);
void OleUninitialize();

// Registers Wnd's window as a drop target served by Target (not owned).
// DRAGDROP_E_INVALIDHWND for a stale handle, DRAGDROP_E_ALREADYREGISTERED
// when it is registered already, E_INVALIDARG without a target.
HRESULT RegisterDragDrop(HWND Wnd, IDropTarget *Target);
// Ends the registration; DRAGDROP_E_NOTREGISTERED when there was none.
HRESULT RevokeDragDrop(HWND Wnd);

// A data object holding a fixed file list (or none): what the shell offers
// for dragged files. Tests drive targets with it.
class TFileListDataObject : public IDataObject {
public:
    TFileListDataObject() = default;
    explicit TFileListDataObject(std::vector<WideString> names) : m_names(std::move(names)), m_hasFiles(true) {}
    HRESULT GetFileList(std::vector<WideString> &names) override;

private:
    std::vector<WideString> m_names;
    bool m_hasFiles = false;
};
