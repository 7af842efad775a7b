// The title row of the property editor edits the title the user typed, tags
// and all ("<Button/> Hall"), which is what the project keeps; the grid shows
// what it stands for ("6 Hall") on the second line of each chosen cell while
// the title row is chosen. A title without tags is edited as it shows.
#include "tests/editors/poitabfixture.h"
#include "tests/support/windowkeys.h"

#include "editors/poiproperties.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <functional>
#include <string>

namespace {

class POITitleRow : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(1);
        sync.SetButtonNumber(0, "6");
        sync.SetButtonNumber(1, "7");
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(AddPOI(0, i, MakeFile("track" + std::to_string(i) + ".mp3", 10)), nullptr);
        A()->SetTitle(u"<Button/> Hall");
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
    }
    TCalyraProjectPOI *A() { return sync.GetPOI(0, 0); }
    TCalyraProjectPOI *B() { return sync.GetPOI(0, 1); }
    QLineEdit *TitleEdit() const { return userinput::Inner<QLineEdit>(Editor()->TextBox()); }
    // The second line the tracks grid paints in the cell of grid row Row.
    std::string SecondLine(int Row)
    {
        WideString v;
        bool missing = false, minimize = false, crossout = false;
        frame->CalyraManagerGridTracksGetCellAdditionalText(Tracks(), 0, Row, 220, v, missing, minimize, crossout);
        return v.ToUtf8();
    }
    // The title row chosen and the keyboard given to its field.
    void IntoTheTitle()
    {
        ClickLabel(prTitle);
        ASSERT_EQ(Editor()->GetSelectedIndex(), int(prTitle));
        userinput::Click(Editor()->TextBox());
        Settle();
    }
};

TEST_F(POITitleRow, TheFieldShowsTheTitleWithItsTagsAndTheGridWhatTheyStandFor)
{
    UserClick(Tracks(), 0, 1);
    IntoTheTitle();
    ASSERT_NE(TitleEdit(), nullptr);
    EXPECT_EQ(TitleEdit()->text().toStdString(), "<Button/> Hall");
    EXPECT_EQ(Value(prTitle).ToUtf8(), "<Button/> Hall");
    EXPECT_EQ(SecondLine(1), "6 Hall");
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poi-title-template.png"));
}

// The keys of an edit ending with Return, Escape or a click on another
// cell, typed at the end of the title, and the title kept.
TEST_F(POITitleRow, AnEditKeepsTheTags)
{
    const struct {
        const char *name;
        std::function<void()> end;
        const char *title, *shown;
    } cases[] = {
        {"Return", [] { windowkeys::Key(Qt::Key_Return); }, "<Button/> Hallx", "6 Hallx"},
        {"Escape", [] { windowkeys::Key(Qt::Key_Escape); }, "<Button/> Hall", "6 Hall"},
        {"another cell", [this] { UserClick(Tracks(), 0, 3); }, "<Button/> Hallx", "6 Hallx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        A()->SetTitle(u"<Button/> Hall");
        UserClick(Tracks(), 0, 1);
        IntoTheTitle();
        windowkeys::Key(Qt::Key_End);
        windowkeys::Character('x');
        Settle();
        c.end();
        Settle();
        EXPECT_EQ(A()->GetTitle().ToUtf8(), c.title);
        EXPECT_EQ(A()->GetExpandedTitle().ToUtf8(), c.shown);
        ClickLabel(prTitle);
        EXPECT_EQ(SecondLine(1), c.shown);
    }
}

// Two POIs with the same template show it, not the sign of differing values,
// though what it stands for differs; typed into, both keep it as typed.
TEST_F(POITitleRow, POIsWithTheSameTemplateShareIt)
{
    A()->SetTitle(u"<Button/> Hall");
    B()->SetTitle(u"<Button/> Hall");
    UserClick(Tracks(), 0, 1);
    UserKey(Tracks(), Qt::Key_Down, Qt::ShiftModifier);
    IntoTheTitle();
    EXPECT_EQ(TitleEdit()->text().toStdString(), "<Button/> Hall");
    EXPECT_EQ(SecondLine(1), "6 Hall");
    EXPECT_EQ(SecondLine(2), "7 Hall");
    windowkeys::Key(Qt::Key_Home);
    windowkeys::Type(QStringLiteral("No "));
    windowkeys::Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(A()->GetTitle().ToUtf8(), "No <Button/> Hall");
    EXPECT_EQ(B()->GetTitle().ToUtf8(), "No <Button/> Hall");
    EXPECT_EQ(SecondLine(2), "No 7 Hall");
}

} // namespace
