// The HTTP component: blocking GET and HEAD requests over HTTP or HTTPS.
// Each call returns when its request is over; meanwhile the calling thread's
// events are handled, so a window can show the progress. HTTPS peers must
// present a certificate the system trusts for the host's name.
//
// Any failure raises Exception: an address that is not http or https, no
// connection, a refused certificate, a status outside 200-299, a time-out, a
// body shorter or longer than its Content-Length, or a body file that cannot
// be written (a partly written body file is removed).
#pragma once

#include "../vcl/classes.h"

#include <cstdint>

class TNMHTTP : public TComponent {
public:
    explicit TNMHTTP(TComponent *AOwner);
    ~TNMHTTP() override;
    AnsiString ClassName() const override { return "TNMHTTP"; }

    // GET: the body becomes Body, or with InputFileMode is written into the
    // file that Body names (created or replaced, readable by the user only).
    void Get(const AnsiString &URL);
    // HEAD: only Header is filled.
    void Head(const AnsiString &URL);

    bool InputFileMode = false;
    AnsiString Body;
    // The response's header lines, "Name: value", separated by CR LF.
    AnsiString Header;
    // During and after a request: bytes of the body received so far and the
    // total announced by Content-Length (-1 when none was given).
    int64_t BytesRecvd = 0;
    int64_t BytesTotal = -1;
    // Raised for each received packet of a GET's body.
    TNotifyEvent OnPacketRecvd;
    // A request with no traffic for this long fails.
    int TimeoutMs = 30000;

private:
    void Request(const AnsiString &URL, bool Head);
};
