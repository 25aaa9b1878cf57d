// While the toolkit connects to the window system, a failure must end the
// program with one line on stderr and exit status 1, not with an abort; what
// the toolkit says meanwhile is held back until start-up is known to succeed.
#pragma once

namespace varnelo {

// Routes the toolkit's messages through a handler that holds the others back
// and turns a fatal one into a one-line message, naming the first message
// held as the cause, and exit status 1.
void ExitQuietlyIfTheWindowSystemFails();
// Back to the toolkit's own message handling once the application exists;
// the messages held back go there now, each once and in order.
void RestoreMessageHandling();

} // namespace varnelo
