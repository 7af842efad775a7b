/*
 * Builds a PDF manual from a Markdown file and a set of named pictures, then writes a text record
 * of its page count, chapter pages and picture pages. WriteHelpBook splits off the preamble as a
 * fallback subtitle and loads the chapters into one QTextDocument laid out on the PDF writer.
 * styleChapters numbers the headings and sizes the pictures, and keepWithNext adds page breaks
 * until none is needed. The pages of headings and pictures are then read from the layout, and the
 * contents are laid out twice. Title page, contents pages and chapter pages are painted in that
 * order.
 */
#include "helpbook.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The book is laid out in units of 1/96 inch on A4 pages (the PDF writer
// works at that resolution, so text, margins and pictures share one unit).
constexpr int kDpi = 96;
// A4 in 1/96 inch: 210 / 25.4 * 96 ≈ 793.7 wide and 297 / 25.4 * 96 ≈ 1122.5 high.
const QSizeF kPage(210.0 / 25.4 * kDpi, 297.0 / 25.4 * kDpi);
constexpr qreal kSide = 64;     // left and right margins
constexpr qreal kTop = 84;      // above the text: the running head
constexpr qreal kBottom = 76;   // below the text: the page number
// About 665.7 x 962.5. Each page of a laid-out document is one kText.height() slice of it, which
// pageOf and drawPage both rely on.
const QRectF kText(kSide, kTop, kPage.width() - 2 * kSide, kPage.height() - kTop - kBottom);

// Pictures at most as wide as the text and this high (about half a page),
// so that a section's text keeps them company.
constexpr qreal kPictureHeight = 460;

const QColor kInk(0x20, 0x20, 0x20);
const QColor kAccent(0x8A, 0x1C, 0x22);
const QColor kGrey(0x70, 0x70, 0x70);
const QString kSans = QStringLiteral("Liberation Sans");
const QString kSerif = QStringLiteral("Liberation Serif");

QFont font(const QString &Family, qreal Points, bool Bold = false)
{
    QFont f(Family);
    f.setPointSizeF(Points);
    f.setBold(Bold);
    return f;
}

struct Heading {
    int Level;
    QString Number;  // "3" or "3.2"
    QString Title;   // as the text gives it
    // styleChapters leaves this 0; WriteHelpBook fills it in after the layout.
    int Page;        // within the chapters, from 0
};

struct Placed {
    QString Name;
    QSize Size;
    int Page;  // within the chapters, from 0
};

// The text before the first chapter (without comments) and the chapters.
void splitSource(const QString &Source, QString &Preamble, QString &Chapters)
{
    QString text = Source;
    // Comments go first, matched non-greedily across lines, so a heading inside a comment is not
    // taken as the first chapter.
    text.remove(QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
    const QRegularExpression first(QStringLiteral("^# "), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = first.match(text);
    // The first line starting with "# " begins the chapters; when there is none, all the text is
    // preamble and Chapters is empty.
    const qsizetype at = m.hasMatch() ? m.capturedStart() : text.size();
    // simplified() folds the preamble into one line, as it may become the subtitle.
    Preamble = text.left(at).simplified();
    Chapters = text.mid(at);
}

// A heading's look: its block format, and its characters' over the whole block.
void formatHeading(const QTextBlock &Block, const QTextCharFormat &Chars, const QTextBlockFormat &Format)
{
    QTextCursor c(Block);
    c.setBlockFormat(Format);
    // Selecting from the block's start to its end lets the character format cover the whole
    // heading, including the number inserted before it.
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.mergeCharFormat(Chars);
}

// Numbers and styles the headings, fits the pictures to the text width and
// styles the tables; the headings in order.
std::vector<Heading> styleChapters(QTextDocument &Doc, QStringList &Unknown, const THelpPictures &Pictures)
{
    std::vector<Heading> headings;
    int chapter = 0, section = 0;
    bool firstBlock = true;
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        const int level = bf.headingLevel();
        // Only levels 1 and 2 are numbered and listed; deeper headings are styled but get no
        // number.
        if (level == 1 || level == 2) {
            QString number;
            if (level == 1) {
                ++chapter;
                section = 0;
                number = QString::number(chapter);
            } else {
                ++section;
                // Sections count within their chapter: the second section of chapter 3 is "3.2",
                // and a level-2 heading before any chapter gets "0.1".
                number = QStringLiteral("%1.%2").arg(chapter).arg(section);
            }
            // The title is taken before the number is inserted, so it holds the heading text
            // alone.
            headings.push_back({level, number, b.text().trimmed(), 0});
            QTextCursor c(b);
            // The number becomes part of the block's text, while the contents and the record use
            // Title, which lacks it.
            c.insertText(number + (level == 1 ? QStringLiteral("   ") : QStringLiteral("  ")));
        }
        QTextCharFormat cf;
        if (level == 1) {
            bf.setTopMargin(0);
            bf.setBottomMargin(18);
            // Every chapter except one at the very first block starts a new page.
            if (!firstBlock)
                bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cf.setFont(font(kSans, 22, true));
            cf.setForeground(kAccent);
        } else if (level == 2) {
            bf.setTopMargin(16);
            bf.setBottomMargin(6);
            cf.setFont(font(kSans, 14, true));
            cf.setForeground(kAccent);
        } else if (level >= 3) {
            bf.setTopMargin(10);
            bf.setBottomMargin(4);
            cf.setFont(font(kSans, 11.5, true));
            cf.setForeground(kInk);
        } else {
            // Plain paragraphs keep at least 6 units below them and a 118% line height.
            bf.setBottomMargin(std::max<qreal>(bf.bottomMargin(), 6));
            bf.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
        }
        // Headings need formatHeading to reach all their characters. Other blocks get only the
        // block format, keeping their own character formats.
        if (level > 0)
            formatHeading(b, cf, bf);
        else
            QTextCursor(b).setBlockFormat(bf);

        // Pictures: as wide as the text at most, centred. The fragments are
        // collected first: changing a format merges and splits them.
        std::vector<std::pair<int, int>> pictures;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures.emplace_back(it.fragment().position(), it.fragment().length());
        for (const auto &[position, length] : pictures) {
            QTextCursor c(&Doc);
            c.setPosition(position);
            c.setPosition(position + length, QTextCursor::KeepAnchor);
            QTextImageFormat img = c.charFormat().toImageFormat();
            const auto found = Pictures.find(img.name());
            if (found == Pictures.end()) {
                // An unknown name is noted and skipped; WriteHelpBook then fails, listing every
                // such name.
                Unknown << img.name();
                continue;
            }
            const QSize size = found->second.size();
            // A picture is never enlarged. For 1600 x 1200, scale = min(1, 665.7/1600 ≈ 0.416,
            // 460/1200 ≈ 0.383) = 0.383, giving about 613 x 460.
            const qreal scale =
                std::min({qreal(1.0), kText.width() / size.width(), kPictureHeight / size.height()});
            img.setWidth(size.width() * scale);
            img.setHeight(size.height() * scale);
            c.setCharFormat(img);
        }
        // A block holding a picture is centred with small margins and a plain line height,
        // replacing the 118% set above for paragraphs.
        if (!pictures.empty()) {
            QTextBlockFormat centred = b.blockFormat();
            centred.setAlignment(Qt::AlignHCenter);
            centred.setTopMargin(6);
            centred.setBottomMargin(2);
            centred.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
            QTextCursor(b).setBlockFormat(centred);
        }
        firstBlock = false;
    }

    // Tables: ruled, full width, a shaded head row.
    for (QTextFrame *frame : Doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextTableFormat tf = table->format();
        tf.setBorder(0.6);
        tf.setBorderBrush(QColor(0xB0, 0xB0, 0xB0));
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(4);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // The first row is the header row, shaded below.
        tf.setHeaderRowCount(1);
        tf.setTopMargin(4);
        tf.setBottomMargin(8);
        table->setFormat(tf);
        for (int col = 0; col < table->columns(); ++col) {
            QTextTableCell cell = table->cellAt(0, col);
            QTextCharFormat head = cell.format();
            head.setBackground(QColor(0xF0, 0xE6, 0xE0));
            cell.setFormat(head);
        }
    }
    return headings;
}

// The page of a block's first line: a line that does not fit the rest of a
// page goes on to the next one, leaving its block's top behind.
int pageOf(QAbstractTextDocumentLayout *Layout, const QTextBlock &Block)
{
    // Page positions are in document coordinates, with pages stacked kText.height() apart. A first
    // line at 962.3 gives int(962.8 / 962.5) = 1, the second page.
    qreal top = Layout->blockBoundingRect(Block).top();
    const QTextLayout *lines = Block.layout();
    if (lines && lines->lineCount() > 0)
        top += lines->lineAt(0).y();
    // A line moved to the next page starts a hair above its top.
    return int((top + 0.5) / kText.height());
}

bool holdsPicture(const QTextBlock &Block)
{
    for (auto it = Block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            return true;
    return false;
}

// A heading and a picture stay on the page of what follows them (the text
// of the section, the caption): when that went on to the next page, they
// start that page themselves. One change at a time, then the layout again.
void keepWithNext(QTextDocument &Doc)
{
    QAbstractTextDocumentLayout *layout = Doc.documentLayout();
    // Each round adds at most one break; after 200 rounds the document keeps the breaks made so
    // far.
    for (int round = 0; round < 200; ++round) {
        // The whole document laid out again: the layout works lazily, and
        // a format changed half-way would leave the rest unplaced.
        Doc.markContentsDirty(0, Doc.characterCount());
        layout->documentSize();
        bool changed = false;
        // The scan stops at the first change, because any later measurement would come from the
        // old layout.
        for (QTextBlock b = Doc.begin(); b.isValid() && !changed; b = b.next()) {
            const QTextBlock next = b.next();
            if (!next.isValid() || !(b.blockFormat().headingLevel() > 0 || holdsPicture(b)))
                continue;
            QTextBlockFormat f = b.blockFormat();
            // A block that already starts a page gains nothing from another break.
            if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            // When the next block's first line lands on a later page than this block's, this block
            // starts that page. A picture after a heading can move first, and the heading follow
            // in a later round.
            if (pageOf(layout, next) > pageOf(layout, b)) {
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(b).setBlockFormat(f);
                changed = true;
            }
        }
        if (!changed)
            return;
    }
}

void drawPage(QPainter &P, QTextDocument &Doc, int Page)
{
    P.save();
    // Shifts the document up by Page text heights so that page's slice lands in the text area;
    // page 2 is drawn from y ≈ 1925 of the document.
    P.translate(kText.left(), kText.top() - Page * kText.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    // One unit short of the page's end: what starts the next page (a
    // picture moved there whole) must not show a hairline here.
    ctx.clip = QRectF(0, Page * kText.height(), kText.width(), kText.height() - 1);
    ctx.palette.setColor(QPalette::Text, kInk);
    P.setClipRect(ctx.clip);
    Doc.documentLayout()->draw(&P, ctx);
    P.restore();
}

void drawHeadAndFoot(QPainter &P, const QString &Left, const QString &Head, int Number)
{
    P.save();
    P.setPen(QPen(kGrey, 0.6));
    P.setFont(font(kSans, 8.5));
    if (!Head.isEmpty()) {
        // The running head sits in a 20-unit band ending 20 units above the text, with a rule 16
        // units above the text. The contents pages pass an empty head and get neither.
        const QRectF head(kText.left(), kTop - 40, kText.width(), 20);
        P.drawText(head, Qt::AlignRight | Qt::AlignBottom, Head);
        P.drawLine(QPointF(kText.left(), kTop - 16), QPointF(kText.right(), kTop - 16));
    }
    // The foot starts 24 units below the text area, with a rule 4 units above it: the book's line
    // on the left, the page number on the right.
    const QRectF foot(kText.left(), kPage.height() - kBottom + 24, kText.width(), 20);
    P.drawLine(QPointF(kText.left(), foot.top() - 4), QPointF(kText.right(), foot.top() - 4));
    P.drawText(foot, Qt::AlignLeft | Qt::AlignTop, Left);
    P.drawText(foot, Qt::AlignRight | Qt::AlignTop, QString::number(Number));
    P.restore();
}

void drawTitlePage(QPainter &P, const THelpBook &Book, const THelpPictures &Pictures)
{
    P.save();
    P.fillRect(QRectF(0, 0, kPage.width(), 16), kAccent);
    P.setPen(kAccent);
    P.setFont(font(kSans, 34, true));
    P.drawText(QRectF(kText.left(), 170, kText.width(), 60), Qt::AlignLeft | Qt::AlignBottom, Book.Title);
    P.setPen(kInk);
    P.setFont(font(kSans, 20));
    P.drawText(QRectF(kText.left(), 236, kText.width(), 40), Qt::AlignLeft | Qt::AlignTop, Book.Subtitle);
    P.setPen(kGrey);
    P.setFont(font(kSans, 11));
    P.drawText(QRectF(kText.left(), 280, kText.width(), 24), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Version %1").arg(Book.Version));
    // A picture named "summary", if given, fills the text width from y 360 and keeps its aspect
    // ratio; its height is not limited.
    const auto summary = Pictures.find(QStringLiteral("summary"));
    if (summary != Pictures.end()) {
        const QImage &img = summary->second;
        const qreal w = kText.width();
        const qreal h = img.height() * w / img.width();
        P.drawImage(QRectF(kText.left(), 360, w, h), img);
    }
    P.restore();
}

// The contents: one line per chapter and section with its page number.
std::unique_ptr<QTextDocument> contents(const std::vector<Heading> &Headings, int FirstChapterPage,
                                        QPaintDevice *Device)
{
    auto doc = std::make_unique<QTextDocument>();
    // Laid out on the PDF writer, so that fonts are measured as they will be printed.
    doc->documentLayout()->setPaintDevice(Device);
    doc->setDocumentMargin(0);
    doc->setPageSize(kText.size());
    QTextCursor c(doc.get());
    QTextBlockFormat title;
    title.setBottomMargin(18);
    QTextCharFormat titleChars;
    titleChars.setFont(font(kSans, 22, true));
    titleChars.setForeground(kAccent);
    c.setBlockFormat(title);
    c.insertText(QStringLiteral("Contents"), titleChars);
    c.insertBlock(QTextBlockFormat());

    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 90),
                                  QTextLength(QTextLength::PercentageLength, 10)});
    // One row per numbered heading: number and title on the left, page on the right.
    QTextTable *table = c.insertTable(int(Headings.size()), 2, tf);
    for (size_t i = 0; i < Headings.size(); ++i) {
        const Heading &h = Headings[i];
        QTextCharFormat chars;
        chars.setFont(h.Level == 1 ? font(kSans, 11, true) : font(kSans, 10));
        chars.setForeground(kInk);
        QTextBlockFormat left;
        left.setLeftMargin(h.Level == 1 ? 0 : 26);
        // Every chapter after the first gets a gap above it; the page cell copies the margin so
        // both columns stay level.
        left.setTopMargin(h.Level == 1 && i > 0 ? 8 : 0);
        QTextCursor cell = table->cellAt(int(i), 0).firstCursorPosition();
        cell.setBlockFormat(left);
        cell.insertText(h.Number + QStringLiteral("  ") + h.Title, chars);
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        right.setTopMargin(left.topMargin());
        QTextCursor page = table->cellAt(int(i), 1).firstCursorPosition();
        page.setBlockFormat(right);
        // Heading pages count from 0 within the chapters, so adding the printed page of the first
        // chapter gives the printed number.
        page.insertText(QString::number(FirstChapterPage + h.Page), chars);
    }
    return doc;
}

} // namespace

bool WriteHelpBook(const QString &MarkdownFile, const THelpBook &BookIn, const THelpPictures &Pictures,
                   const QString &PdfFile, const QString &RecordFile)
{
    QFile in(MarkdownFile);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makehelp: cannot read %s\n", qPrintable(MarkdownFile));
        return false;
    }
    QString preamble, chapters;
    splitSource(QString::fromUtf8(in.readAll()), preamble, chapters);
    THelpBook book = BookIn;
    // An empty subtitle falls back to the preamble line.
    if (book.Subtitle.isEmpty())
        book.Subtitle = preamble;

    QPdfWriter writer(PdfFile);
    // At 96 dpi one layout unit is one device unit, matching kPage and kText.
    writer.setResolution(kDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(book.Title + QStringLiteral(" - ") + book.Subtitle);
    writer.setCreator(book.Title);

    QTextDocument body;
    body.documentLayout()->setPaintDevice(&writer);
    body.setDocumentMargin(0);
    QFont base = font(kSerif, 11);
    body.setDefaultFont(base);
    body.setMarkdown(chapters, QTextDocument::MarkdownDialectGitHub);
    // After the text: setting it drops the resources.
    for (const auto &[name, image] : Pictures)
        body.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QStringList unknown;
    std::vector<Heading> headings = styleChapters(body, unknown, Pictures);
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "makehelp: the manual names pictures that were not taken: %s\n",
                     qPrintable(unknown.join(QStringLiteral(", "))));
        // On an unknown picture the function fails before any page is painted or the record is
        // written.
        return false;
    }
    // The page size is set after styling and before keepWithNext, whose page tests depend on it.
    body.setPageSize(kText.size());
    keepWithNext(body);

    // Where each heading and picture landed.
    QAbstractTextDocumentLayout *layout = body.documentLayout();
    std::vector<Placed> placed;
    {
        size_t h = 0;
        for (QTextBlock b = body.begin(); b.isValid(); b = b.next()) {
            const int page = pageOf(layout, b);
            const int level = b.blockFormat().headingLevel();
            // Headings are matched by order: level 1 and 2 blocks come in the order styleChapters
            // listed them.
            if ((level == 1 || level == 2) && h < headings.size())
                headings[h++].Page = page;
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    const QString name = it.fragment().charFormat().toImageFormat().name();
                    // Every name here was found by styleChapters; otherwise the function would
                    // have returned above.
                    placed.push_back({name, Pictures.at(name).size(), page});
                }
        }
    }

    // Title page, contents, chapters; the contents' length does not depend
    // on the numbers in it.
    std::vector<Heading> chaptersOnly;
    for (const Heading &h : headings)
        if (h.Level == 1)
            chaptersOnly.push_back(h);
    // The first layout only counts the contents' pages. Page 1 is the title, so with a one-page
    // contents the chapters start on page 3.
    const int contentsPages = contents(headings, 0, &writer)->pageCount();
    const int firstChapterPage = 2 + contentsPages;
    std::unique_ptr<QTextDocument> toc = contents(headings, firstChapterPage, &writer);
    const int bodyPages = body.pageCount();
    const QString foot = book.Title + QStringLiteral(" \u2013 ") + book.Subtitle;

    QPainter p;
    if (!p.begin(&writer)) {
        std::fprintf(stderr, "makehelp: cannot write %s\n", qPrintable(PdfFile));
        return false;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawTitlePage(p, book, Pictures);
    for (int i = 0; i < contentsPages; ++i) {
        writer.newPage();
        drawPage(p, *toc, i);
        drawHeadAndFoot(p, foot, QString(), 2 + i);
    }
    for (int i = 0; i < bodyPages; ++i) {
        writer.newPage();
        drawPage(p, body, i);
        QString head;
        // The running head is the last chapter that starts on or before page i; pages before the
        // first chapter get none.
        for (const Heading &h : chaptersOnly)
            if (h.Page <= i)
                head = h.Number + QStringLiteral("  ") + h.Title;
        // Printed numbers continue from the contents: body page 0 is firstChapterPage.
        drawHeadAndFoot(p, foot, head, firstChapterPage + i);
    }
    if (!p.end()) {
        std::fprintf(stderr, "makehelp: cannot write %s\n", qPrintable(PdfFile));
        return false;
    }

    QFile record(RecordFile);
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "makehelp: cannot write %s\n", qPrintable(RecordFile));
        return false;
    }
    // The total counts the title and contents pages as well: firstChapterPage - 1 pages come
    // before the chapters.
    QString text = QStringLiteral("pages %1\n").arg(firstChapterPage - 1 + bodyPages);
    for (const Heading &h : chaptersOnly)
        text += QStringLiteral("chapter %1 %2\n").arg(firstChapterPage + h.Page).arg(h.Title);
    for (const Placed &pl : placed)
        text += QStringLiteral("picture %1 %2 %3x%4\n")
                    .arg(firstChapterPage + pl.Page)
                    .arg(pl.Name)
                    .arg(pl.Size.width())
                    .arg(pl.Size.height());
    record.write(text.toUtf8());
    // The result rests on the flush; the file closes when record goes out of scope.
    return record.flush();
}
