#pragma once

class VistaButton;

// Alt plus the underlined letter of a button's caption (the letter after a
// single "&") clicks the button, as long as its Enabled flag is set. Where
// two buttons of one window share a letter, the key moves the focus between
// them instead.
namespace VistaButtonMnemonic {
// Replaces the button's key with the one of its present caption (none when
// the caption has no underlined letter).
void update(VistaButton* button);
}  // namespace VistaButtonMnemonic
