#pragma once
/// The exit step and the ways the desktop asks the program to end.

namespace kestrin::window {

class Prompt;
class TheGame;

/// The exit step with its questions put to `prompt`: either ends the program or returns with
/// ExitCancelled set.
void exitStep(TheGame& game, Prompt& prompt);

/// The desktop session ends. With `mayAsk` the exit step asks as usual and the result is true
/// when the player declined (the logout is to be cancelled); without it every question gets
/// the answer that ends the program and keeps a waiting game for the next start.
bool logOut(TheGame& game, bool mayAsk);

}  // namespace kestrin::window
