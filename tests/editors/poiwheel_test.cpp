// The mouse wheel over the POI property editor while the keyboard is in the
// tracks grid: the person scrolls the property list until the box of the
// chosen row lies under the pointer, and the next notch over that box
// scrolls the list on. No POI changes, the project is not marked changed
// and the keyboard stays in the grid.
#include "tests/editors/poitabfixture.h"
#include "tests/support/wheelnotch.h"

#include "editors/poiproperties.h"
#include "model/nativerecords.h"

#include <QApplication>
#include <QDir>

#include <algorithm>

#include <functional>
#include <string>

namespace {

struct WheelRow {
    const char *name;
    int row;
    std::function<void(TCalyraProjectPOI *, int)> set;  // the POI's own value (0 or 1)
    std::function<std::string(const TCalyraProjectPOI *)> held;
};

const WheelRow kWheelRows[] = {
    {"Volume", prVolume, [](TCalyraProjectPOI *p, int i) { p->SetPoiVolume(i ? 50 : 30); },
     [](const TCalyraProjectPOI *p) { return std::to_string(p->GetPoiVolume()); }},
    {"HiddenFromUser", prHiddenFromUser, [](TCalyraProjectPOI *p, int i) { p->SetHiddenFromUser(i != 0); },
     [](const TCalyraProjectPOI *p) { return std::to_string(p->GetHiddenFromUser()); }},
    {"NoStop", prNoStop, [](TCalyraProjectPOI *p, int i) { p->SetNoStop(i != 0); },
     [](const TCalyraProjectPOI *p) { return std::to_string(p->GetNoStop()); }},
    {"Info1", prInfo1, [](TCalyraProjectPOI *p, int i) { p->SetInfoPOI(0, PackButtonNumber(i ? "4" : "7")); },
     [](const TCalyraProjectPOI *p) { return std::string(UnpackButtonNumber(p->GetInfoPOI(0)).c_str()); }},
};

class POIWheel : public POITab {
protected:
    void SetUp() override
    {
        POITab::SetUp();
        AddRoutes(1);
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(AddPOI(0, i, MakeFile("poi" + std::to_string(i) + ".mp3", 10)), nullptr);
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
    }
    int Position() const { return Editor()->VertScrollBar()->GetPosition(); }
};

} // namespace

TEST_F(POIWheel, TheWheelOverTheBoxOfARowThatDoesNotHoldTheKeyboardScrollsTheListAndChangesNoPOI)
{
    for (const WheelRow &c : kWheelRows) {
        SCOPED_TRACE(c.name);
        c.set(sync.GetPOI(0, 0), 0);
        c.set(sync.GetPOI(0, 1), 1);
        const std::string held0 = c.held(sync.GetPOI(0, 0)), held1 = c.held(sync.GetPOI(0, 1));
        // The row chosen in the editor, then both POIs chosen in the grid,
        // which keeps the keyboard.
        UserClick(Tracks(), 0, 1);
        ClickLabel(c.row);
        ASSERT_EQ(Editor()->GetSelectedIndex(), c.row);
        UserClick(Tracks(), 0, 1);
        UserKey(Tracks(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(Tracks()->GetSelection(), (TGridRect{0, 1, 0, 2}));
        ASSERT_EQ(Value(c.row), WideString(MixedValueMarker));
        ASSERT_TRUE(Tracks()->Focused());
        TWinControl *box = Editor()->ComboBox();
        ASSERT_TRUE(box->GetVisible());
        events.clear();

        // The list is scrolled to its top with the wheel over the labels.
        QWidget *list = Editor()->Widget();
        for (int i = 0; i < 60 && Position() > 0; ++i) {
            testsupport::WheelAt(list, QPoint(20, list->height() / 2), 1);
            Settle();
        }
        ASSERT_EQ(Position(), 0);
        // The pointer rests in the value column where the row's box comes
        // to lie after some notches, near the middle of the list; the list
        // scrolls under it notch by notch until the box lies under it.
        const int notch = 3 * 8, top = box->Widget()->geometry().top();
        const int notches = std::max(0, (top + 10 - list->height() / 2 + notch - 1) / notch);
        const QPoint at(std::min(list->width() / 2, Editor()->GetMaxLabelsWidth()) + 60, top - notches * notch + 10);
        for (int i = 0; i < 60 && !box->Widget()->geometry().contains(at); ++i) {
            const int before = Position();
            testsupport::WheelAt(list, at, -1);
            Settle();
            ASSERT_NE(Position(), before) << "the list stopped before the box came under the pointer";
        }
        ASSERT_TRUE(box->Widget()->geometry().contains(at));

        // The next notch, over the box.
        const int before = Position();
        testsupport::WheelAt(list, at, -1);
        Settle();
        EXPECT_EQ(Position(), before + notch);
        EXPECT_EQ(Value(c.row), WideString(MixedValueMarker));
        EXPECT_EQ(c.held(sync.GetPOI(0, 0)), held0);
        EXPECT_EQ(c.held(sync.GetPOI(0, 1)), held1);
        EXPECT_EQ(Count("state"), 0);
        EXPECT_TRUE(Tracks()->Focused());
        EXPECT_FALSE(box->Focused());
        if (c.row == prVolume) {
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            EXPECT_TRUE(Editor()->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/poi-wheel-volume.png"));
        }
    }
}
