// Lays the manual out as a PDF book: a title page, the contents with page
// numbers, then the chapters of the Markdown text (each on a new page) with
// the program's pictures in place, a running head and page numbers.
#pragma once

#include "helpshots.h"

#include <QString>

struct THelpBook {
    QString Title;     // "Calyra Manager"
    QString Subtitle;  // the text before the first chapter ("User manual")
    QString Version;   // the program's version
};

// Reads the Markdown manual, puts Pictures where it names them ("![](name)"),
// writes the book to PdfFile and a record of what went where to RecordFile:
//   pages <count>
//   chapter <page> <title>         (one per "# " heading, in order)
//   picture <page> <name> <w>x<h>  (one per picture placed)
// False, with the reason on standard error, when the text cannot be read,
// names a picture that was not taken, or a file cannot be written.
bool WriteHelpBook(const QString &MarkdownFile, const THelpBook &Book, const THelpPictures &Pictures,
                   const QString &PdfFile, const QString &RecordFile);
