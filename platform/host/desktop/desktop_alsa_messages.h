// ALSA's own messages on standard error, which it prints for every device it cannot open (eight
// lines for a missing sound card), are silenced: the host says in one line what it could not open.
#pragma once

void desktop_alsa_messages_off();
