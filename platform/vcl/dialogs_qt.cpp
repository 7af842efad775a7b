// The Qt backends of the dialogs that ask a person something: QFileDialog
// for the file and folder choosers, QInputDialog for the input box and
// QMessageBox for the plain message boxes.
#include "dialogs.h"

#include "controls_qt.h"
#include "questionkeys.h"
#include "platform/win/msgbox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

QString qs(const WideString &s)
{
    return QString::fromStdU16String(s.str());
}

WideString ws(const QString &s)
{
    return WideString(s.toStdU16String());
}

// The window a dialog belongs to (see OwnerWindowFor): the modal window in
// front, else the owner when it is one of ours, else the active window.
QWidget *parentFor(HWND Owner)
{
    TWinControl *control = TWinControl::FindControl(Owner);
    return OwnerWindowFor(nullptr, control ? control->Widget() : nullptr);
}

// A dialog of Qt's over the window it belongs to: Qt makes that window its
// transient parent; a window that stays on top keeps the dialog on top too.
void keepAboveParent(QDialog &Dialog)
{
    if (QWidget *parent = Dialog.parentWidget())
        PlaceAboveOwner(&Dialog, parent->window());
}

// Runs Work on the GUI thread and returns its result; a call from another
// thread waits for it.
template <typename R, typename F>
R onGuiThread(F Work)
{
    if (!qApp || QThread::currentThread() == qApp->thread())
        return Work();
    R result{};
    QMetaObject::invokeMethod(qApp, [&] { result = Work(); }, Qt::BlockingQueuedConnection);
    return result;
}

QMessageBox::StandardButton standardButton(int Id)
{
    switch (Id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

int showPlainBox(const TPlainMessageBox &Box)
{
    QMessageBox box(parentFor(Box.Owner));
    box.setWindowTitle(qs(Box.Caption));
    QString text = qs(Box.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    switch (Box.Flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    int ids[3];
    const int count = MessageBoxButtons(Box.Flags, ids);
    for (int i = 0; i < count; ++i)
        box.addButton(standardButton(ids[i]));
    box.setDefaultButton(standardButton(DefaultMessageBoxResult(Box.Flags)));
    // Escape and the close box answer with the button that changes nothing
    // (No to "End the program?"), never with the default one.
    const int escape = EscapeMessageBoxResult(Box.Flags);
    box.setEscapeButton(box.button(standardButton(escape)));
    // Modal for every window of the program, and above them all (after the
    // modality, which sets the window flags anew).
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Answered only by keys pressed while it shows; a question whose answer
    // cannot be undone takes none in its first moments, its buttons waiting.
    std::optional<TQuestionKeys> keys;
    if (Box.Flags & MB_HOLDANSWER)
        keys.emplace(&box, [&box](bool Waiting) {
            for (QAbstractButton *b : box.buttons())
                b->setEnabled(!Waiting);
            if (!Waiting)
                if (QPushButton *d = box.defaultButton())
                    d->setFocus();
        });
    else
        keys.emplace(&box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (int i = 0; i < count; ++i)
        if (clicked && clicked == box.button(standardButton(ids[i])))
            return ids[i];
    return escape;
}

// "Text (patterns)" for QFileDialog, which takes the patterns from the last
// parentheses (a text may hold parentheses of its own).
QString nameFilter(const TFileFilter &Filter)
{
    QStringList patterns;
    for (const WideString &p : Filter.Patterns)
        patterns << qs(p);
    return qs(Filter.Text) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool chooseWithQt(const TChooserRequest &Request, TChooserAnswer &Answer)
{
    QFileDialog dialog(parentFor(nullptr));
    if (!Request.Title.IsEmpty())
        dialog.setWindowTitle(qs(Request.Title));
    QString start = qs(Request.InitialDir);
    // Our own overwrite question follows the answer; Qt asks nothing.
    QFileDialog::Options options = QFileDialog::DontConfirmOverwrite;
    if (Request.Kind == TChooserRequest::ckFolder) {
        dialog.setFileMode(QFileDialog::Directory);
        options |= QFileDialog::ShowDirsOnly;
        if (!Request.FileName.IsEmpty())
            start = qs(Request.FileName);
    } else {
        dialog.setAcceptMode(Request.Kind == TChooserRequest::ckSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (Request.Kind == TChooserRequest::ckOpen)
            dialog.setFileMode((Request.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                      : (Request.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                                                                            : QFileDialog::AnyFile);
        else
            dialog.setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const TFileFilter &f : Request.Filters)
            filters << nameFilter(f);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            const int index = std::clamp(Request.FilterIndex, 1, int(filters.size())) - 1;
            dialog.selectNameFilter(filters[index]);
        }
    }
    dialog.setOptions(options);
    keepAboveParent(dialog);
    if (!start.isEmpty())
        dialog.setDirectory(start);
    if (Request.Kind != TChooserRequest::ckFolder && !Request.FileName.IsEmpty())
        dialog.selectFile(qs(Request.FileName));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (const QString &file : dialog.selectedFiles())
        Answer.Files.push_back(ws(file));
    if (Request.Kind != TChooserRequest::ckFolder && !Request.Filters.empty()) {
        const int index = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
        Answer.FilterIndex = index >= 0 ? index + 1 : Request.FilterIndex;
    }
    return !Answer.Files.empty();
}

// The width a window needs for its title bar to show Title whole: the title
// as the window system shows it (the program's name after it), in a bold
// face of the program's font, beside the bar's icon and buttons.
int TitleBarWidth(const QString &Title)
{
    QString shown = Title;
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && shown != program)
        shown += QStringLiteral(" \u2014 ") + program;
    QFont bold = QApplication::font();
    bold.setBold(true);
    constexpr int BarIconAndButtons = 160;
    return QFontMetrics(bold).horizontalAdvance(shown) + BarIconAndButtons;
}

bool askWithQt(const WideString &Caption, const WideString &Prompt, WideString &Value)
{
    QInputDialog dialog(parentFor(nullptr));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(qs(Caption));
    dialog.setLabelText(qs(Prompt));
    dialog.setTextValue(qs(Value));
    // The box's own size fits its prompt only, and a narrower box has its
    // title cut short in the middle. The box takes its least size from its
    // layout, so the text box asks for the width.
    if (auto *edit = dialog.findChild<QLineEdit *>()) {
        const int margins = 2 * dialog.style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        edit->setMinimumWidth(std::min(TitleBarWidth(dialog.windowTitle()), 800) - margins);
    }
    keepAboveParent(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value = ws(dialog.textValue());
    return true;
}

} // namespace

void InstallQtDialogs()
{
    SetChooserBackend(chooseWithQt);
    SetInputQueryBackend(askWithQt);
    SetPlainMessageBoxBackend([](const TPlainMessageBox &Box) { return onGuiThread<int>([&] { return showPlainBox(Box); }); });
}
