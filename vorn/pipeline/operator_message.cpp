/*
 * Routes operator messages through one swappable function pointer whose default writes one flushed
 * line to standard error.
 */
#include "operator_message.h"

#include <cstdio>

namespace {

void writeToStandardError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

OperatorMessageHandler currentHandler = writeToStandardError;

}  // namespace

void showOperatorMessage(const char* text)
{
    currentHandler(text);
}

OperatorMessageHandler setOperatorMessageHandler(OperatorMessageHandler handler)
{
    const OperatorMessageHandler previous = currentHandler;
    // Null restores the default, so calls never hit null.
    currentHandler = handler != nullptr ? handler : writeToStandardError;
    return previous;
}
