// The web host's keeping of takes: where the take in progress stands is told to the page, which
// keeps it in the browser's storage as it records, so that a reload, a closed tab or a crashed
// page loses at most its last half second; the page's next visit keeps it under a recovered name.
#pragma once

// Before the program runs: takes are followed from now on.
void web_take_start();
// Once per slice: follows the recorder's writes (platform/dos/take_journal.h).
void web_take_follow();
// Before the page gets control: tells it how far the take has come.
void web_take_tell_page();
