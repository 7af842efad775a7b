// The Qt backend of the capture dialogs: a form of sliders and check boxes
// for the camera's controls, a list of the stream formats.
#include "capturedialogs.h"

#include "platform/vcl/controls_qt.h"
#include "platform/win/windowwidget.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QVBoxLayout>

#include <mutex>

// The destructor is defined out of line for the abstract interface.
TCaptureDialogs::~TCaptureDialogs() = default;

namespace {

// X and Y are in Parent's client coordinates and become screen coordinates. When the handle has no
// widget, Qt's default placement stays.
void Place(QDialog &dialog, HWND Parent, int X, int Y)
{
    // The property frame has no caption of its own.
    dialog.setWindowTitle(QString());
    if (QWidget *parent = GetWindowWidget(Parent))
        dialog.move(parent->mapToGlobal(QPoint(X, Y)));
}

class TQtCaptureDialogs : public TCaptureDialogs {
public:
    void ShowSettings(HWND Parent, int X, int Y, TCameraControls &Controls,
                      const std::vector<TCameraControlInfo> &Pages) override
    {
        // The dialog lives on the stack and is modal. The widgets made with new belong to it
        // through its layouts and are destroyed when the method returns.
        QDialog dialog(GetWindowWidget(Parent));
        auto *form = new QFormLayout;
        for (const TCameraControlInfo &c : Pages) {
            // When Get fails, the default is shown instead.
            int32_t value = c.Default;
            Controls.Get(c.Id, &value);
            const QString name = QString::fromStdString(c.Name);
            if (c.Boolean) {
                auto *box = new QCheckBox;
                box->setChecked(value != 0);
                // Changes apply at once, with nothing to undo. Capturing Controls by reference
                // holds because exec blocks until the dialog is gone.
                QObject::connect(box, &QCheckBox::toggled, [&Controls, id = c.Id](bool on) {
                    Controls.Set(id, on ? 1 : 0);
                });
                form->addRow(name, box);
                continue;
            }
            auto *slider = new QSlider(Qt::Horizontal);
            TakeWheelOnlyWithKeyboard(slider);
            slider->setRange(c.Min, c.Max);
            slider->setSingleStep(c.Step);
            // A page is ten steps: a step of 5 gives 50.
            slider->setPageStep(c.Step * 10);
            slider->setValue(value);
            auto *shown = new QLabel(QString::number(value));
            shown->setMinimumWidth(40);
            QObject::connect(slider, &QSlider::valueChanged, [&Controls, shown, id = c.Id](int v) {
                Controls.Set(id, v);
                shown->setText(QString::number(v));
            });
            auto *row = new QHBoxLayout;
            row->addWidget(slider, 1);
            row->addWidget(shown);
            form->addRow(name, row);
        }
        // Only Close is offered, because every change has already been applied.
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addLayout(form);
        layout->addWidget(buttons);
        Place(dialog, Parent, X, Y);
        dialog.exec();
    }

    int ShowFormat(HWND Parent, int X, int Y, const std::vector<TCaptureFormat> &Formats, int Current) override
    {
        QDialog dialog(GetWindowWidget(Parent));
        auto *list = new QListWidget;
        for (size_t i = 0; i < Formats.size(); ++i) {
            const TCaptureFormat &f = Formats[i];
            auto *item = new QListWidgetItem(
                QStringLiteral("%1 x %2  %3").arg(f.Width).arg(f.Height).arg(QString::fromStdString(f.Detail)), list);
            if (!f.Usable)
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            // A Current out of range preselects nothing.
            if (int(i) == Current)
                list->setCurrentItem(item);
        }
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(list);
        layout->addWidget(buttons);
        Place(dialog, Parent, X, Y);
        if (dialog.exec() != QDialog::Accepted)
            return -1;
        const int row = list->currentRow();
        // The result is -1 when no row is selected or the row is not usable.
        return row >= 0 && size_t(row) < Formats.size() && Formats[size_t(row)].Usable ? row : -1;
    }
};

// s_mutex guards s_dialogs.
std::mutex s_mutex;
TCaptureDialogs *s_dialogs = nullptr;

} // namespace

// The Qt dialogs are built on the first call, and an installed replacement takes precedence. The
// reference outlives the lock, so a replacement must stay alive while it is used.
TCaptureDialogs &CaptureDialogs()
{
    static TQtCaptureDialogs qt;
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_dialogs ? *s_dialogs : qt;
}

// Passing null brings back the Qt dialogs.
void SetCaptureDialogs(TCaptureDialogs *Dialogs)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_dialogs = Dialogs;
}
