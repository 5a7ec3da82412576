#pragma once
// One trace line per control of a screen, written when the screen is created, so that a
// reader of the log (a person or a test that clicks every control) knows what the screen
// offers and where: "<owner> | control <name> <x>,<y> <w>x<h>", with " hidden" appended
// for a control that is not shown at that moment. Main thread only, like the controls.

class ZBEventCtrl;

void TraceControl(const char* owner, const char* name, const ZBEventCtrl& control);
// The same for a clickable area that is not a control object (inclusive rectangle).
void TraceControlArea(const char* owner, const char* name, int left, int top, int right, int bottom);
