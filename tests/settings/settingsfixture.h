// A project with its device settings, made the global project, a
// synchronizer over it whose notifications are recorded, the shell's
// recording doubles and the settings editors' factory installed.
#pragma once

#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/treeview.h"
#include "settings/frameeditsettings.h"
#include "settings/settingseditorfactory.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

class SettingsFixture : public ::testing::Test {
protected:
    ShellDoubles shell;
    std::unique_ptr<TCalyraProjectFile> project = std::make_unique<TCalyraProjectFile>(nullptr);
    TCalyraManagerProjectSynchronizer sync;
    std::vector<std::string> events;

    SettingsFixture()
    {
        m_previousFactory = SetSettingsEditorFactory(CreateSettingsEditorFrame);
        m_previousProject = ProjectFile;
        m_previousSync = ProjectSynchronizer;
        ProjectFile = project.get();
        ProjectSynchronizer = &sync;
        sync.SetProject(project.get());
        sync.OnProjectStateHasChanged = [this](TObject *) { events.push_back("state"); };
        sync.OnSettingsHaveChanged = [this](TObject *) { events.push_back("settings"); };
    }
    ~SettingsFixture() override
    {
        ProjectFile = m_previousProject;
        ProjectSynchronizer = m_previousSync;
        SetSettingsEditorFactory(m_previousFactory);
    }

    TCalyraSettings *Settings() const { return project->GetSettings(); }
    TTableOfContentsRecord &Rec() const { return *project->GetTableOfContents()->Record; }
    // The settings-table row of an item name; -1 when none.
    static int RowOf(const char *Name)
    {
        for (int i = 0; i < SettingsItemCount; ++i)
            if (std::string(SettingsItems[i].Name) == Name)
                return i;
        return -1;
    }
    int Count(const std::string &e) const
    {
        int n = 0;
        for (const std::string &s : events)
            n += s == e ? 1 : 0;
        return n;
    }

private:
    TSettingsEditorFactory m_previousFactory = nullptr;
    TCalyraProjectFile *m_previousProject = nullptr;
    TCalyraManagerProjectSynchronizer *m_previousSync = nullptr;
};

// The settings tab on a window of its own, shown and active, as the user
// meets it; its tree's items are found by their keys (the test pack answers
// "[FrameEditSettings::Items::Name]").
struct SettingsTabWindow {
    TForm window{nullptr};
    TFrameEditSettings *frame = nullptr;
    QTreeWidget *tree = nullptr;

    SettingsTabWindow()
    {
        window.SetBounds(0, 0, 1100, 700);
        frame = new TFrameEditSettings(&window);
        frame->SetParent(&window);
        frame->SetBounds(0, 0, 1100, 700);
        window.Show();
        window.Widget()->activateWindow();
        QApplication::setActiveWindow(window.Widget());
        tree = userinput::Inner<QTreeWidget>(frame->TntTreeView);
    }
    QTreeWidgetItem *Node(const char *Name) const
    {
        return userinput::FindItem(tree, QStringLiteral("[FrameEditSettings::Items::%1]").arg(QString::fromUtf8(Name)));
    }
    // A click on the tree's item Name.
    void Click(const char *Name) const { userinput::ClickItem(tree, Node(Name)); }
};
