// Paint cost of the owner-drawn grid follows the view, not the grid: a
// 2049 x 128 grid and a 10 x 10 grid, both with cells of the same size
// (10 x 10 of them fill the 1280 x 800 view) and the owner events the
// points-of-interest editor assigns, are repainted whole many times; the
// ratio of the medians is printed (target: at most 1.5).
#include "components/calyramanagergrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

std::unique_ptr<TCalyraManagerGrid> MakeGrid(int cols, int rows, int colWidth, int rowHeight, long &cellsDrawn)
{
    auto g = std::make_unique<TCalyraManagerGrid>(nullptr);
    g->SetBounds(0, 0, kWidth, kHeight);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    g->SetFixedCols(0);
    g->SetDefaultColWidth(colWidth);
    g->SetDefaultRowHeight(rowHeight);
    g->SetTwoLinesPerCell(true);
    for (int c = 0; c < cols; ++c) {
        g->SetCells(c, 0, WideString("Route " + std::to_string(c)));
        for (int r = 1; r < rows; r += 3)
            g->SetCells(c, r, WideString("C:\\Tours\\Castle\\Audio\\Route " + std::to_string(c) + "\\Track " +
                                         std::to_string(r) + ".mp3"));
    }
    g->OnGetCellText = [&cellsDrawn](TObject *, int, int r, int, WideString &, bool &missing, bool &minimize, bool &) {
        ++cellsDrawn;
        minimize = true;
        missing = r % 7 == 0;
    };
    g->OnGetCellAdditionalText = [](TObject *, int, int r, int, WideString &v, bool &, bool &, bool &) {
        if (r % 3 == 1)
            v = "00:02'31\"";
    };
    g->OnGetCornerColor = [](TObject *, int c, int r, const WideString, TColor &v) {
        if ((c + r) % 5 == 0)
            v = 0x00C000;
    };
    g->OnGetUserIconWidth = [](TObject *, int &w) { w = 24; };
    g->OnUserDrawIcon = [](TObject *, TCanvas *canvas, TRect rect, int, int) {
        canvas->Brush()->Color = 0x40A040;
        canvas->FillRect(Rect(rect.Left + 4, rect.Top + 4, rect.Right - 4, rect.Top + 20));
    };
    return g;
}

// Median milliseconds of one whole repaint into an image of the view: the
// grid's own painting, or with its child widgets (the scroll bars, which
// only the large grid has) drawn as well.
double TimeRepaints(TCalyraManagerGrid &g, int runs, bool withChildren = false)
{
    QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        g.Widget()->render(&img, QPoint(), QRegion(),
                           withChildren ? QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren)
                                        : QWidget::RenderFlags(QWidget::DrawWindowBackground));
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_FONT_DPI", "96", 0);
    QApplication app(argc, argv);

    long bigCells = 0, smallCells = 0;
    // 127 + 1 and 79 + 1 pixels per cell: 10 x 10 cells fill 1280 x 800.
    auto big = MakeGrid(128, 2049, 127, 79, bigCells);
    auto small = MakeGrid(10, 10, 127, 79, smallCells);
    big->SetTopRow(1000);
    big->SetLeftCol(60);

    const int runs = 41;
    TimeRepaints(*big, 3);  // warm the glyph caches
    TimeRepaints(*small, 3);
    bigCells = smallCells = 0;
    const double tBig = TimeRepaints(*big, runs);
    const double tSmall = TimeRepaints(*small, runs);

    std::printf("grid 2049 x 128, view at row 1000, column 60: %.3f ms per full repaint (%ld cells drawn)\n", tBig,
                bigCells / runs);
    std::printf("grid 10 x 10, whole grid on view:            %.3f ms per full repaint (%ld cells drawn)\n", tSmall,
                smallCells / runs);
    std::printf("ratio %.2f (target <= 1.5)\n", tBig / tSmall);
    const double tBigBars = TimeRepaints(*big, runs, true);
    const double tSmallBars = TimeRepaints(*small, runs, true);
    std::printf("with the scroll bars drawn too (only the large grid has them): %.3f / %.3f ms, ratio %.2f\n",
                tBigBars, tSmallBars, tBigBars / tSmallBars);
    return 0;
}
