// The HTTP component: blocking GET and HEAD requests over HTTP or HTTPS.
// Each call returns when its request is over; meanwhile the calling thread's
// events are handled, so a window can show the progress and stop the
// request (Abort). HTTPS peers must present a certificate the system trusts
// for the host's name.
//
// Any failure raises ENMHTTPError, which says what went wrong: an address
// that is not http or https, no connection, a server that answers in another
// protocol or hangs up without answering, a refused certificate, a status
// outside 200-299, an HTTPS server that was reached but made no secure
// connection (its own failure, told apart from no connection), a time-out, a body shorter than its Content-Length, an
// answer over the caller's bounds, a stop by Abort, or a body file that
// cannot be written. A partly written body file is removed.
#pragma once

#include "../vcl/classes.h"

#include <cstdint>
#include <functional>

// What made a request fail.
enum THTTPFailure {
    hfAddress,         // not an http or https address
    hfConnect,         // no connection to the server, or the network failed
    hfNotHttp,         // the server took the request but gave no HTTP answer: it hung up, or spoke another protocol
    hfSecurity,        // the peer's certificate is not trusted, or a redirect to a less safe address
    hfHandshake,       // an HTTPS server took the connection but made no secure one: it hung up, kept silent
                       // or answered no TLS in the handshake
    hfTimeout,         // no traffic for TimeoutMs, or the whole request over DeadlineMs
    hfStatus,          // the server answered with a status outside 200-299 (StatusCode)
    hfCut,             // the body ended before its Content-Length
    hfTooLong,         // more body bytes than MaxBodyBytes
    hfNoLength,        // no Content-Length while LengthRequired
    hfLengthMismatch,  // a Content-Length other than ExpectedLength
    hfCancelled,       // stopped by Abort
    hfWrite,           // the body file could not be written
};

class ENMHTTPError : public Exception {
public:
    ENMHTTPError(THTTPFailure Kind, int Status, const WideString &Message, int SystemError = 0)
        : Exception(Message), m_kind(Kind), m_status(Status), m_systemError(SystemError)
    {
    }
    THTTPFailure Kind() const { return m_kind; }
    // The answer's HTTP status; 0 when none came (also when a redirection
    // led to an address that gave no answer).
    int Status() const { return m_status; }
    // Why the body file could not be made or written (an errno value, for
    // hfWrite); 0 otherwise.
    int SystemError() const { return m_systemError; }

private:
    THTTPFailure m_kind;
    int m_status;
    int m_systemError;
};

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
    // Stops the running request, which then fails with hfCancelled; nothing
    // when none runs. Called from an event handled during the request.
    void Abort();

    bool InputFileMode = false;
    AnsiString Body;
    // The response's header lines, "Name: value", separated by CR LF.
    AnsiString Header;
    // The last answer's HTTP status; 0 when none came (a redirection that
    // led to an address that gave no answer counts as none).
    int StatusCode = 0;
    // During and after a request: bytes of the body received so far and the
    // total announced by Content-Length (-1 when none was given).
    int64_t BytesRecvd = 0;
    int64_t BytesTotal = -1;
    // Raised for each received packet of a GET's body.
    TNotifyEvent OnPacketRecvd;
    // A request with no traffic for this long fails (hfTimeout; hfHandshake
    // when an HTTPS server took the connection and said nothing in the
    // handshake).
    int TimeoutMs = 30000;
    // Bounds of a GET's answer, each checked the moment it is broken, so an
    // endless answer stops at once. 0 / -1: no bound.
    int DeadlineMs = 0;          // the whole request, from sending it to the last byte
    int64_t MaxBodyBytes = -1;   // the body's size
    bool LengthRequired = false; // a successful answer must announce its Content-Length
    int64_t ExpectedLength = -1; // ... and announce this one

private:
    void Request(const AnsiString &URL, bool Head);
    std::function<void()> m_abortRunning;
};
