// The figures of the summary tab and the status bar follow every change a
// person makes in the window, each one as an F5 would compute it: button
// numbers typed, deleted and pasted; media pasted over media, added beside
// them, typed into the property editor and removed with the menu; a POI
// left out of the transfer; a route deleted with its POIs; the start-up
// media chosen, typed and cleared in the settings; and "Memory needed on
// the card" holds what a transfer copies, start-up media included.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "components/calyravalueeditor.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/frameprojectsummary.h"
#include "editors/poiproperties.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/calyrautils.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/registry/registry.h"
#include "platform/sound/sound.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/htmllabel.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/treeview.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingslogo.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/mediabytes.h"
#include "tests/support/mouseclick.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTreeWidget>

#include <filesystem>
#include <set>
#include <string>

namespace {

const char16_t *const kTags[] = {u"DYN_COUNT_ROUTES",         u"DYN_COUNT_TOTAL_TRACKS",  u"DYN_COUNT_BUTTON_NUMBERS",
                                 u"DYN_COUNT_AUDIO_FILES",    u"DYN_COUNT_IMAGE_FILES",   u"DYN_COUNT_SUBTITLE_FILES",
                                 u"DYN_COUNT_VIDEO_FILES",    u"DYN_TOTAL_MEMORY_SPACE",  u"DYN_AUDIO_FILES_SIZE",
                                 u"DYN_IMAGE_FILES_SIZE",     u"DYN_SUBTITLE_FILES_SIZE", u"DYN_VIDEO_FILES_SIZE"};

// What the window shows, or what the project holds, figure by figure.
using Figures = std::map<std::string, std::string>;

class SummaryCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        previousSounds = SetSoundService(&sounds);
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        // One label of the summary carries every figure.
        std::u16string caption;
        for (const char16_t *t : kTags)
            caption += std::u16string(u"<dynamic id=\"") + t + u"\">?</dynamic> ";
        shell.engine.Texts[u"CalyraManagerMainForm::FrameProjectSummary::ScrollBoxSummary::DIHtmlLabelRoutes"] =
            caption;
        TranslationEngine = &shell.engine;
        TranslateApplication(form, form);

        // A route of three POIs with audio of known sizes, a fourth file for
        // pastes, a picture, and numbers on the first two rows.
        a = files.write("media/a.mp3", mediabytes::For("a.mp3", 1000));
        b = files.write("media/b.mp3", mediabytes::For("b.mp3", 3000));
        c = files.write("media/c.mp3", mediabytes::For("c.mp3", 500));
        big = files.write("media/big.mp3", mediabytes::For("big.mp3", 7000));
        picture = files.write("media/picture.jpg", mediabytes::For("picture.jpg", 200));
        picture2 = files.write("media/second.jpg", mediabytes::For("second.jpg", 200));
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Nord"), 0);
        ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, WideString::FromUtf8(a)));
        ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 1, WideString::FromUtf8(b)));
        ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 2, WideString::FromUtf8(c)));
        ASSERT_TRUE(ProjectSynchronizer->SetButtonNumber(0, "1"));
        ASSERT_TRUE(ProjectSynchronizer->SetButtonNumber(1, "2"));

        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        ShowTab(2);
        shell.boxes.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier) << "a modifier key was left held";
        TranslationEngine = m_formEngine;
        delete form;
        SetSoundService(previousSounds);
        registry::SetFolder(std::string());
    }

    void Settle()
    {
        ProcessMessages();
        while (FrameEditPOIs->RefreshPending())
            ProcessMessages();
    }
    void ShowTab(int Index)
    {
        form->CalyraManagerMainTab->SetActiveTab(Index);
        Settle();
    }
    static void ClickCell(TCustomGrid *Grid, int Col, int Row)
    {
        const TRect r = Grid->CellRect(Col, Row);
        testsupport::ClickAt(Grid->Widget(), QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
    // A right click on a cell, then its context menu, as the system asks for it.
    void RightClickCell(TCustomGrid *Grid, int Col, int Row)
    {
        const TRect r = Grid->CellRect(Col, Row);
        const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        QWidget *w = Grid->Widget();
        testsupport::ClickAt(w, at, Qt::RightButton);
        // The press posted for an unselected cell comes first.
        Settle();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QCoreApplication::sendEvent(w, &menu);
        Settle();
    }
    // "Yes" or "No" chosen with the mouse in the property editor's row for
    // the transfer, for the POI of the tracks cell (Col, Row).
    void ChooseInTransfer(int Col, int Row, bool Include)
    {
        ClickCell(Tracks(), Col, Row);
        Settle();
        TCalyraValueEditor *ed = FrameEditPOIs->ValueEditor;
        const int rh = ed->GetRowHeight();
        ed->VertScrollBar()->SetPosition(0);
        userinput::Click(ed, QPoint(20, prIncludeInTransfer * rh + rh / 2));
        ASSERT_EQ(ed->GetSelectedIndex(), int(prIncludeInTransfer));
        ASSERT_TRUE(userinput::ChooseItem(userinput::Inner<QComboBox>(ed->ComboBox()), Include ? 1 : 0));
        Settle();
    }
    TCalyraManagerGrid *Numbers() const { return FrameEditPOIs->CalyraManagerGridNumbers; }
    TCalyraManagerGrid *Tracks() const { return FrameEditPOIs->CalyraManagerGridTracks; }

    // A number typed into the number cell of Row, key by key, then Return.
    void TypeNumber(int Row, const char *Digits)
    {
        ClickCell(Numbers(), 1, Row);
        Settle();
        for (const char *d = Digits; *d; ++d)
            windowkeys::Character(*d);
        windowkeys::Key(Qt::Key_Return);
        Settle();
    }
    // Text pasted with Ctrl+V into the cell of Grid at (Col, Row).
    void Paste(TCalyraManagerGrid *Grid, int Col, int Row, const std::string &Text)
    {
        ClickCell(Grid, Col, Row);
        Settle();
        QGuiApplication::clipboard()->setText(QString::fromStdString(Text));
        windowkeys::Key(Qt::Key_V, Qt::ControlModifier);
        Settle();
    }

    // A file typed into a file row of the property editor for the POI of
    // the tracks cell (Col, Row), key by key, then Return.
    void TypeFile(int Col, int Row, int PropertyRow, const std::string &File)
    {
        ClickCell(Tracks(), Col, Row);
        Settle();
        TCalyraValueEditor *ed = FrameEditPOIs->ValueEditor;
        const int rh = ed->GetRowHeight();
        ed->VertScrollBar()->SetPosition(PropertyRow * rh);
        userinput::Click(ed, QPoint(20, PropertyRow * rh - ed->VertScrollBar()->GetPosition() + rh / 2));
        Settle();
        userinput::Click(ed->TextBox());
        windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
        windowkeys::Type(QString::fromStdString(File));
        windowkeys::Key(Qt::Key_Return);
        Settle();
    }

    Figures Shown() const
    {
        Figures f;
        TDIHtmlLabel *label = FrameProjectSummary->DIHtmlLabelRoutes;
        for (const char16_t *t : kTags)
            f[WideString(t).ToUtf8()] = label->GetDynamicTag(t).str();
        f["status bar"] = form->StaticTextProjectSize->GetCaption().ToUtf8();
        return f;
    }
    // The figures as the project holds them, computed here file by file:
    // counts of what the POIs hold; sizes of each file once, the start-up
    // media besides for the card; the kinds' sizes sharing one list.
    Figures Expected() const
    {
        Figures f;
        int pois = 0, counts[4] = {}, numbers = 0;
        for (int k = 0; k < 2048; ++k)
            numbers += !ProjectFile->GetButtonNumber(k).IsEmpty();
        std::set<std::string> counted;
        int64_t kindSize[4] = {};
        int kindMissing[4] = {};
        auto add = [&](const WideString &File, int64_t &Size, int &Missing) {
            const std::string path = File.ToUtf8();
            if (path.empty() || !counted.insert(path).second)
                return;
            std::error_code e;
            const auto n = std::filesystem::file_size(path, e);
            if (e)
                ++Missing;
            else
                Size += int64_t(n);
        };
        for (int kind = 0; kind < 4; ++kind)
            for (int r = 0; r < ProjectFile->GetRouteCount(); ++r) {
                TCalyraProjectRoute *route = ProjectFile->GetRoute(r);
                for (int s = 0; route && s < 2048; ++s) {
                    TCalyraProjectPOI *poi = route->GetPOI(s);
                    if (!poi)
                        continue;
                    TCalyraMediaFileProperties *media[4] = {poi->GetAudio(), poi->GetImage(), poi->GetSubtitle(),
                                                            poi->GetVideo()};
                    pois += kind == 0;
                    counts[kind] += !media[kind]->GetFileName().IsEmpty();
                    add(media[kind]->GetFileName(), kindSize[kind], kindMissing[kind]);
                }
            }
        // The card: the files of the POIs a transfer takes, each once, then
        // the start-up media.
        int64_t total = 0;
        int missing = 0;
        counted.clear();
        for (int r = 0; r < ProjectFile->GetRouteCount(); ++r) {
            TCalyraProjectRoute *route = ProjectFile->GetRoute(r);
            for (int s = 0; route && s < 2048; ++s)
                if (TCalyraProjectPOI *poi = route->GetPOI(s); poi && poi->GetIncludeInTransfer())
                    for (TCalyraMediaFileProperties *m :
                         {poi->GetAudio(), poi->GetImage(), poi->GetSubtitle(), poi->GetVideo()})
                        add(m->GetFileName(), total, missing);
        }
        counted.clear();
        for (const WideString &file : ProjectFile->GetSettings()->StartUpMedia())
            add(file, total, missing);
        f["DYN_COUNT_ROUTES"] = std::to_string(ProjectFile->GetRouteCount());
        f["DYN_COUNT_TOTAL_TRACKS"] = std::to_string(pois);
        f["DYN_COUNT_BUTTON_NUMBERS"] = std::to_string(numbers);
        const char *countTags[4] = {"DYN_COUNT_AUDIO_FILES", "DYN_COUNT_IMAGE_FILES", "DYN_COUNT_SUBTITLE_FILES",
                                    "DYN_COUNT_VIDEO_FILES"};
        const char *sizeTags[4] = {"DYN_AUDIO_FILES_SIZE", "DYN_IMAGE_FILES_SIZE", "DYN_SUBTITLE_FILES_SIZE",
                                   "DYN_VIDEO_FILES_SIZE"};
        for (int kind = 0; kind < 4; ++kind) {
            f[countTags[kind]] = std::to_string(counts[kind]);
            f[sizeTags[kind]] = FormatMediaSize(kindMissing[kind], kindSize[kind]).ToUtf8();
        }
        f["DYN_TOTAL_MEMORY_SPACE"] = FormatMediaSize(missing, total).ToUtf8();
        f["status bar"] = f["DYN_TOTAL_MEMORY_SPACE"];
        return f;
    }

    TempDir m_config, files;
    ShellDoubles shell;
    DialogDoubles dialogs;
    RecordingSoundService sounds;
    ISoundService *previousSounds = nullptr;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    std::string a, b, c, big, picture, picture2;
};

} // namespace

TEST_F(SummaryCounts, EveryFigureFollowsEachChangeAsItIsMade)
{
    EXPECT_EQ(Shown(), Expected());
    EXPECT_EQ(Shown()["DYN_COUNT_BUTTON_NUMBERS"], "2");
    EXPECT_EQ(Shown()["DYN_TOTAL_MEMORY_SPACE"], FormatMediaSize(0, 4500).ToUtf8());

    const std::string subtitle = files.write("media/words.srt", mediabytes::For("words.srt", 300));
    const std::string video = files.write("media/clip.mp4", mediabytes::For("clip.mp4", 5000));
    auto size = [](int64_t Bytes) { return FormatMediaSize(0, Bytes).ToUtf8(); };
    struct Step {
        const char *what;
        std::function<void()> act;
        Figures figures;  // some figures as they must read afterwards
    };
    const Step steps[] = {
        {"a number typed", [&] { TypeNumber(3, "3"); }, {{"DYN_COUNT_BUTTON_NUMBERS", "3"}}},
        {"a number typed on a row without a POI", [&] { TypeNumber(5, "12"); }, {{"DYN_COUNT_BUTTON_NUMBERS", "4"}}},
        {"a number deleted",
         [&] {
             // Another cell first: a click on the chosen cell edits it.
             ClickCell(Numbers(), 1, 1);
             ClickCell(Numbers(), 1, 5);
             Settle();
             windowkeys::Key(Qt::Key_Delete);
             Settle();
         },
         {{"DYN_COUNT_BUTTON_NUMBERS", "3"}}},
        {"numbers pasted", [&] { Paste(Numbers(), 1, 4, "7\r\n8\r\n"); }, {{"DYN_COUNT_BUTTON_NUMBERS", "5"}}},
        {"a number typed again over one", [&] { TypeNumber(4, "9"); }, {{"DYN_COUNT_BUTTON_NUMBERS", "5"}}},
        {"audio pasted over audio",
         [&] { Paste(Tracks(), 0, 1, big + "\r\n"); },
         {{"DYN_TOTAL_MEMORY_SPACE", size(10500)}, {"DYN_AUDIO_FILES_SIZE", size(10500)}}},
        {"a picture pasted beside the audio",
         [&] { Paste(Tracks(), 0, 2, picture + "\r\n"); },
         {{"DYN_COUNT_IMAGE_FILES", "1"}, {"DYN_IMAGE_FILES_SIZE", size(200)}, {"DYN_TOTAL_MEMORY_SPACE", size(10700)}}},
        {"a picture typed into the property editor",
         [&] { TypeFile(0, 3, prImageFile, picture2); },
         {{"DYN_COUNT_IMAGE_FILES", "2"}, {"DYN_TOTAL_MEMORY_SPACE", size(10900)}}},
        {"a POI deleted with its media",
         [&] {
             ClickCell(Tracks(), 0, 3);
             Settle();
             windowkeys::Key(Qt::Key_Delete);
             Settle();
         },
         {{"DYN_COUNT_TOTAL_TRACKS", "2"}, {"DYN_COUNT_IMAGE_FILES", "1"}, {"DYN_TOTAL_MEMORY_SPACE", size(10200)}}},
        {"a subtitle pasted beside the audio",
         [&] { Paste(Tracks(), 0, 1, subtitle + "\r\n"); },
         {{"DYN_COUNT_SUBTITLE_FILES", "1"}, {"DYN_SUBTITLE_FILES_SIZE", size(300)},
          {"DYN_TOTAL_MEMORY_SPACE", size(10500)}}},
        {"a video pasted on an empty row",
         [&] { Paste(Tracks(), 0, 6, video + "\r\n"); },
         {{"DYN_COUNT_TOTAL_TRACKS", "3"}, {"DYN_COUNT_VIDEO_FILES", "1"}, {"DYN_VIDEO_FILES_SIZE", size(5000)},
          {"DYN_TOTAL_MEMORY_SPACE", size(15500)}}},
        {"the subtitle's reference removed with the menu",
         [&] {
             SetPopupMenuBackend([](TPopupMenu *, int, int) { return FrameEditPOIs->PopupTracksSubtitleRemove; });
             RightClickCell(Tracks(), 0, 1);
             SetPopupMenuBackend({});
         },
         {{"DYN_COUNT_SUBTITLE_FILES", "0"}, {"DYN_TOTAL_MEMORY_SPACE", size(15200)}}},
        {"a POI left out of the transfer",
         [&] { ChooseInTransfer(0, 1, false); },
         // Its audio still counts among the project's files, but not on the card.
         {{"DYN_COUNT_AUDIO_FILES", "2"}, {"DYN_AUDIO_FILES_SIZE", size(10000)},
          {"DYN_TOTAL_MEMORY_SPACE", size(8200)}}},
        {"the route deleted with its POIs",
         [&] {
             ShowTab(1);
             shell.answers = {IDYES};
             userinput::ClickRow(userinput::Inner<QTreeWidget>(FrameEditRoutes->TntListViewRoutes), 0);
             userinput::Click(FrameEditRoutes->CalyraManagerButtonDeleteRoute);
             Settle();
             ShowTab(2);
         },
         {{"DYN_COUNT_ROUTES", "0"}, {"DYN_COUNT_TOTAL_TRACKS", "0"}, {"DYN_COUNT_BUTTON_NUMBERS", "5"},
          {"DYN_COUNT_AUDIO_FILES", "0"}, {"DYN_TOTAL_MEMORY_SPACE", size(0)}}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Nothing but the deletions' questions (answered Yes), and the
        // warning that a pasted picture whose size cannot be read gets, as a
        // dropped one does.
        const std::set<std::string> questions = {"DeleteSelectionConfirmation", "DeleteSubtitleConfirmation",
                                                 "DeleteRoutesWithPOIs", "FrameSettingsLogoWrongFormat"};
        for (const auto &box : shell.boxes)
            EXPECT_TRUE(questions.count(box.Text.ToUtf8())) << box.Text.ToUtf8();
        shell.boxes.clear();
        const Figures shown = Shown();
        EXPECT_EQ(shown, Expected());
        for (const auto &[figure, value] : s.figures)
            EXPECT_EQ(shown.at(figure), value) << figure;
        EXPECT_EQ(shown.at("status bar"), shown.at("DYN_TOTAL_MEMORY_SPACE"));
    }
}

// The start-up media of the settings are part of what a transfer puts on
// the card: the summary's memory figure and the status bar count each as
// soon as it is chosen or typed, and its removal too (emptied, or Set to
// default).
TEST_F(SummaryCounts, TheCardsMemoryCountsTheStartUpMedia)
{
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    const std::string logoFile = files.file("logo.png");
    ASSERT_TRUE(logo.save(QString::fromStdString(logoFile), "PNG"));
    const int64_t logoSize = int64_t(std::filesystem::file_size(logoFile));

    ShowTab(3);
    auto *tree = userinput::Inner<QTreeWidget>(FrameEditSettings->TntTreeView);
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *item = userinput::FindItem(tree, QStringLiteral("Custom Logo"));
    ASSERT_NE(item, nullptr);
    // Its branch opened, as the person opens it.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    userinput::ClickItem(tree, item);
    Settle();
    auto *editor = dynamic_cast<TFrameSettingsEditorLogo *>(FrameEditSettings->GetCurrentEditor());
    ASSERT_NE(editor, nullptr);
    dialogs.ChooseFile(WideString::FromUtf8(logoFile));
    userinput::Click(editor->TntButtonBrowseImage);
    Settle();
    ASSERT_EQ(ProjectFile->GetSettings()->LogoFile.ToUtf8(), logoFile);
    EXPECT_EQ(Shown(), Expected());
    EXPECT_EQ(Shown()["DYN_TOTAL_MEMORY_SPACE"], FormatMediaSize(0, 4500 + logoSize).ToUtf8());
    EXPECT_EQ(Shown()["status bar"], FormatMediaSize(0, 4500 + logoSize).ToUtf8());
    // The kinds' sizes are the POIs' own.
    EXPECT_EQ(Shown()["DYN_IMAGE_FILES_SIZE"], FormatMediaSize(0, 0).ToUtf8());
    // Read again from the project when the language changes: the same.
    TranslateApplication(form, form);
    Settle();
    EXPECT_EQ(Shown(), Expected());

    // A jingle typed beside it counts too. (A change of the settings builds
    // the tab's editor anew.)
    const std::string jingle =
        files.write("jingle.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(984, '\0'));
    editor = dynamic_cast<TFrameSettingsEditorLogo *>(FrameEditSettings->GetCurrentEditor());
    ASSERT_NE(editor, nullptr);
    userinput::Click(editor->TntEditAudio);
    windowkeys::Type(QString::fromStdString(jingle));
    windowkeys::Key(Qt::Key_Return);
    Settle();
    ASSERT_EQ(ProjectFile->GetSettings()->JingleFile.ToUtf8(), jingle);
    EXPECT_EQ(Shown(), Expected());
    EXPECT_EQ(Shown()["DYN_TOTAL_MEMORY_SPACE"], FormatMediaSize(0, 4500 + logoSize + 1000).ToUtf8());

    // The logo's path emptied as the user empties it: the logo no longer
    // counts, the jingle still does.
    editor = dynamic_cast<TFrameSettingsEditorLogo *>(FrameEditSettings->GetCurrentEditor());
    ASSERT_NE(editor, nullptr);
    userinput::Click(editor->TntEditImage);
    windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
    windowkeys::Key(Qt::Key_Delete);
    Settle();
    ASSERT_TRUE(ProjectFile->GetSettings()->LogoFile.IsEmpty());
    EXPECT_EQ(Shown(), Expected());
    EXPECT_EQ(Shown()["DYN_TOTAL_MEMORY_SPACE"], FormatMediaSize(0, 4500 + 1000).ToUtf8());

    // Set to default takes the jingle away too.
    userinput::Click(FrameEditSettings->CalyraManagerButtonSetToDefault);
    Settle();
    ASSERT_TRUE(ProjectFile->GetSettings()->JingleFile.IsEmpty());
    EXPECT_EQ(Shown(), Expected());
    EXPECT_EQ(Shown()["DYN_TOTAL_MEMORY_SPACE"], FormatMediaSize(0, 4500).ToUtf8());
    EXPECT_EQ(Shown()["status bar"], FormatMediaSize(0, 4500).ToUtf8());

    // A start-up medium that is missing counts as missing, as a POI's does.
    ProjectFile->GetSettings()->LogoFile = WideString::FromUtf8(files.file("gone.png"));
    int missing = 0;
    EXPECT_EQ(ProjectFile->GetCardMediaSize(false, missing), uint64_t(4500));
    EXPECT_EQ(missing, 1);
}
