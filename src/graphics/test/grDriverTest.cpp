/*
 * Captures what a piece of code writes to standard error or standard output, and offers a table of
 * window procedures that append a line of text per call to one shared list. Nothing here empties
 * that list, so a test that compares it has to clear it first. The reframe entry also updates the
 * window record, so a driver that calls it goes on with the new geometry.
 */
#include "grDriverTest.h"

#include <gtest/gtest.h>

std::string grtErrorsOf(const std::function<void()> &f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

std::string grtOutputOf(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> grtWindowCalls;

namespace {

std::string rectText(const Rect *r)
{
    return std::to_string(r->r_xbot) + " " + std::to_string(r->r_ybot) + " "
           + std::to_string(r->r_xtop) + " " + std::to_string(r->r_ytop);
}

void recAreaChanged(WindowRec *w, Rect *r, ClientData)
{
    grtWindowCalls.push_back("changed " + std::to_string(w->w_id) + " " + rectText(r));
}
void recUpdate(ClientData)
{
    grtWindowCalls.push_back("update");
}
void recReframe(WindowRec *w, Rect *r, ClientData)
{
    grtWindowCalls.push_back("reframe " + std::to_string(w->w_id) + " " + rectText(r));
    w->w_frameArea = *r;
    // The frame keeps its place while the other areas start at (0, 0): a frame from 10 290 to 300
    // 500 gives areas from 0 0 to 290 210.
    w->w_allArea = {{0, 0}, {r->r_xtop - r->r_xbot, r->r_ytop - r->r_ybot}};
    w->w_screenArea = w->w_allArea;
}
void recRedisplay(WindowRec *w, ClientData)
{
    grtWindowCalls.push_back("redisplay " + std::to_string(w->w_id));
}
void recView(WindowRec *w, ClientData)
{
    grtWindowCalls.push_back("view " + std::to_string(w->w_id));
}
void recSeparate(WindowRec *w, ClientData)
{
    grtWindowCalls.push_back("separate " + std::to_string(w->w_id));
}

}  // namespace

const GrWindowProcs grtRecordingProcs = {recAreaChanged, recUpdate, recReframe,
                                         recRedisplay,   recView,   recSeparate};

GrtWindow::GrtWindow(int id, Rect frame, const char *caption)
{
    w.w_id = id;
    w.w_frameArea = frame;
    w.w_allArea = {{0, 0}, {frame.r_xtop - frame.r_xbot, frame.r_ytop - frame.r_ybot}};
    w.w_screenArea = w.w_allArea;
    w.w_caption = const_cast<char *>(caption);
}
