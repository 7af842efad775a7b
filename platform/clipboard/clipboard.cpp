// The Qt backend works on QGuiApplication's clipboard, which Qt keeps in
// step with the desktop's; opening it only needs a running application.
#include "clipboard.h"

#include "platform/vcl/utf16units.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class TQtClipboard : public IClipboardBackend {
public:
    // Open succeeds only while an application instance exists and yields a clipboard; Close has
    // nothing to release.
    bool Open() override { return QGuiApplication::instance() && QGuiApplication::clipboard(); }
    void Close() override {}
    bool HasText() const override
    {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        return mime && mime->hasText();
    }
    WideString GetText() const override
    {
        return WideString(QGuiApplication::clipboard()->text().toStdU16String());
    }
    bool SetText(const WideString &Text) override
    {
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(Text.str()));
        return true;
    }
};

TQtClipboard g_qt;
IClipboardBackend *g_backend = nullptr;

} // namespace

IClipboardBackend *GetClipboardBackend()
{
    // With no backend installed the Qt one is used, so callers never get null.
    return g_backend ? g_backend : &g_qt;
}

IClipboardBackend *SetClipboardBackend(IClipboardBackend *Backend)
{
    IClipboardBackend *previous = GetClipboardBackend();
    g_backend = Backend;
    // The Qt backend is returned as null, so passing the returned value back to
    // SetClipboardBackend puts the earlier backend in place again.
    return previous == &g_qt ? nullptr : previous;
}

bool ClipboardSetText(const WideString &Text)
{
    IClipboardBackend *b = GetClipboardBackend();
    if (!b->Open())
        return false;
    // Close follows even when SetText refuses; a failed Open leaves nothing to close.
    const bool done = b->SetText(Text);
    b->Close();
    return done;
}

bool ClipboardGetText(WideString &Text, size_t MaxChars)
{
    // Emptied first, so Text is empty on every false return.
    Text = WideString();
    IClipboardBackend *b = GetClipboardBackend();
    if (!b->Open())
        return false;
    const bool has = b->HasText();
    if (has) {
        // The whole text is fetched and only then cut to MaxChars.
        const std::u16string all = b->GetText().str();
        Text = WideString(Utf16Cut(all, MaxChars));
    }
    b->Close();
    // The result is whether text was there, so an empty clipboard text still gives true.
    return has;
}
