// Typing into the message editor as a person does.
#pragma once

#include "components/calyravalueeditor.h"
#include "editors/messageeditorform.h"
#include "tests/support/userinput.h"

#include <QString>

namespace messagetyping {

// Clicks the first message of the editor, types Text over it and ends the
// edit with Return.
inline void TypeFirstMessage(TMessageEditorForm *Editor, const QString &Text)
{
    TCalyraValueEditor *rows = Editor->CalyraValueEditor;
    userinput::Click(rows->PaintBox(), QPoint(400, rows->GetRowHeight() / 2));
    TTntEdit *box = rows->TextBox();
    userinput::Key(box, Qt::Key_A, Qt::ControlModifier);
    userinput::Type(box, Text);
    userinput::Key(box, Qt::Key_Return);
}

} // namespace messagetyping
