// Base classes of the class library: TObject, TComponent with owners and
// names (an owner frees what it owns), and the library's exception.
#pragma once

#include "ustring.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    TObject() = default;
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    virtual ~TObject() = default;
    // The class name as the class library reports it ("TCalyraManagerButton").
    virtual AnsiString ClassName() const { return "TObject"; }
};

// The exception the class library raises for a broken rule; its Message is
// shown to the user by the application's handler.
class Exception : public std::exception {
public:
    explicit Exception(const WideString &msg) : m_message(msg), m_utf8(msg.ToUtf8()) {}
    explicit Exception(const char *msg) : Exception(WideString(msg)) {}
    const WideString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    WideString m_message;
    std::string m_utf8;
};

// An event with the sender as its only argument; empty when unassigned.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// What happened to a component that Notification reports.
enum TOperation { opInsert, opRemove };

// Raised when a value or an object cannot be converted into another
// ("Cannot assign X to Y.").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent *Owner);
    ~TComponent() override;
    AnsiString ClassName() const override { return "TComponent"; }

    TComponent *GetOwner() const { return m_owner; }
    const WideString &GetName() const { return m_name; }
    virtual void SetName(const WideString &name) { m_name = name; }
    int GetComponentCount() const { return static_cast<int>(m_components.size()); }
    TComponent *GetComponent(int i) const;
    // Finds an owned component by name (exact, case-sensitive); null when absent.
    TComponent *FindComponent(const WideString &name) const;
    int Tag = 0;

    // Moves this component to another owner (null: none).
    void ChangeOwner(TComponent *newOwner);

    // Told when AComponent joins (opInsert) or leaves (opRemove) the owner
    // of this component or of a component above it: an owner passes the
    // news on to everything it owns. A component freed singly is reported
    // as it leaves its owner; the components an owner frees in its own
    // destruction are not reported. Overrides call the inherited one first.
    virtual void Notification(TComponent *AComponent, TOperation Operation);

protected:
    void InsertComponent(TComponent *c);
    void RemoveComponent(TComponent *c);

private:
    TComponent *m_owner = nullptr;
    WideString m_name;
    std::vector<TComponent *> m_components;
    bool m_destroying = false;
};
