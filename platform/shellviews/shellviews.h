// Views of the file system for the explorer pane: a folder combo box (the
// current folder and the folders above it), a folder tree rooted at "/" and
// a report-style list of the files (no folders) of one folder, sorted by
// name. Linked views follow one another: choosing a folder in the combo box
// or the tree shows it in the others and lists its files.
//
// A view reads the file system only while it is Active; an inactive view
// shows nothing and keeps the path it was given, which it shows once
// activated. Paths are host paths; an empty path is none.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/stringlist.h"

#include <functional>
#include <memory>

class TShellFolderTree;
class TShellFileList;

class TShellView : public TWinControl {
public:
    explicit TShellView(TComponent *Owner);
    ~TShellView() override;
    AnsiString ClassName() const override { return "TShellView"; }

    bool GetActive() const { return m_active; }
    void SetActive(bool Value);
    // The folder shown (the list's folder for a file list).
    const WideString &GetPath() const { return m_path; }
    // Shows Path (a folder; a file's folder for a list) and tells the
    // linked views. A path that is no folder is kept but lists nothing.
    void SetPath(const WideString &Path);
    // The selected items' full paths, in view order (none while inactive).
    void GetSelectedPaths(TTntStringList *Paths) const;
    // The folder above Path; empty for "/" and for an empty path.
    static WideString ParentFolder(const WideString &Path);

    TNotifyEvent OnPathChanged;

protected:
    // The backend shows the current path (active) or nothing (inactive).
    virtual void Show() = 0;
    virtual void Selected(std::vector<WideString> &Paths) const = 0;
    // A path chosen in the view itself.
    void UserChose(const WideString &Path);
    void BoundsChanged(bool moved, bool resized) override;
    virtual void Place() = 0;

private:
    friend class TShellFolderComboBox;
    friend class TShellFolderTree;
    friend class TShellFileList;
    void Follow(const WideString &Path, const TShellView *From);

    bool m_active = false;
    WideString m_path;
    bool m_following = false;
    std::vector<TShellView *> m_links;

public:
    // Views that follow this one's path (both ways: Link adds this view to
    // Other's links too). Unlinked when either goes.
    void Link(TShellView *Other);
    void Unlink(TShellView *Other);
};

// The current folder and its parents down from "/", in a drop-down list.
// A folder typed into its edit field and confirmed with Enter is taken
// when it exists; any other text gives way to the current folder again.
class TShellFolderComboBox : public TShellView {
public:
    explicit TShellFolderComboBox(TComponent *Owner);
    ~TShellFolderComboBox() override;
    AnsiString ClassName() const override { return "TShellFolderComboBox"; }

protected:
    void Show() override;
    void Selected(std::vector<WideString> &Paths) const override;
    void Place() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The folders below "/" (no files), the current one selected, opened down
// to and kept in view while the folders above it are read.
class TShellFolderTree : public TShellView {
public:
    explicit TShellFolderTree(TComponent *Owner);
    ~TShellFolderTree() override;
    AnsiString ClassName() const override { return "TShellFolderTree"; }

protected:
    void Show() override;
    void Selected(std::vector<WideString> &Paths) const override;
    void Place() override;

private:
    // Selects the current folder, opens the folders down to it and scrolls
    // it into view.
    void Reveal();
    // Highlights the current folder when it is not.
    void SelectCurrent();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The files of the current folder in columns (name, size, type, date),
// sorted by name, several selectable by clicks or by dragging a frame;
// hidden files are drawn grey. A file's type is named as the desktop's MIME
// database names it, by its suffix where there is none. The folder is read
// on a thread of the file system model; OnListed tells when it has been read.
//
// Every entry of the folder passes OnEnumFolder, which decides whether it
// is listed; without a handler files are listed and folders are not.
// Dragging the selection with the left or the right button starts a drag
// of the selected files as local file URLs (what a file manager offers);
// a double-click hands the item to OnOpenItem.
class TShellFileList : public TShellView {
public:
    explicit TShellFileList(TComponent *Owner);
    ~TShellFileList() override;
    AnsiString ClassName() const override { return "TShellFileList"; }
    // The number of files listed (0 while inactive or still reading).
    int GetItemCount() const;
    // Selects the listed file named Path (full path) and scrolls it into
    // view; false when it is not listed.
    bool SelectPath(const WideString &Path);
    // Clears the selection, then selects Path and scrolls it into view as
    // soon as the list's folder has been read (at once when it has); a
    // later locate or folder change replaces a pending one. The list must
    // show Path's folder already (see SetPath).
    void LocatePath(const WideString &Path);
    // True once the current folder has been read.
    bool GetListed() const;
    // Applies OnEnumFolder again to the folder's entries.
    void Refilter();

    std::function<void(TObject *Sender, const WideString &Path, bool IsFolder, bool &Accept)> OnEnumFolder;
    // The selected items changed (by the user or by a locate).
    TNotifyEvent OnSelectionChanged;
    // The current folder has been read.
    TNotifyEvent OnListed;
    std::function<void(TObject *Sender, const WideString &Path)> OnOpenItem;

protected:
    void Show() override;
    void Selected(std::vector<WideString> &Paths) const override;
    void Place() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
