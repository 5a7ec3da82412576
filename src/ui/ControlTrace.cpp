/*
 * Writes one trace line per control or clickable area; a control supplies its own rectangle and
 * hidden flag, and the size is right minus left by bottom minus top.
 */
#include "ui/ControlTrace.h"

#include "framework/Log.h"
#include "ui/ZBEventCtrl.h"

void TraceControl(const char* owner, const char* name, const ZBEventCtrl& control) {
  Log(LOG_TRACE, "%s | control %s %d,%d %dx%d%s", owner, name, control.m_left, control.m_top,
      control.m_right - control.m_left, control.m_bottom - control.m_top, control.m_hidden ? " hidden" : "");
}

void TraceControlArea(const char* owner, const char* name, int left, int top, int right, int bottom) {
  Log(LOG_TRACE, "%s | control %s %d,%d %dx%d", owner, name, left, top, right - left, bottom - top);
}
