// The application object's handling of an exception that an event handler
// raised: the operation that fired the event catches it, hands it here and
// goes on. The shell installs a handler that shows the message to the user.
#pragma once

#include "classes.h"

#include <exception>
#include <functional>

using TApplicationExceptionHandler = std::function<void(TObject *Sender, std::exception_ptr E)>;

// Installs Handler and returns the previous one. An empty handler restores
// the default, which writes the exception's message to standard error.
TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler Handler);

// Passes the exception being handled to the handler; call it inside a catch
// block only. Never throws: an exception from the handler itself is dropped.
void HandleApplicationException(TObject *Sender);
