#pragma once
// Vertical pixels per logical inch of the screen. The writer runs where there may be no
// screen at all (tests, the command-line tool); it answers 96 then, as Windows does at its
// default setting.
int ScreenLogicalDpi();
