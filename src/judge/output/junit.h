// JUnit XML of a session, as CI graders read it (Jenkins, GitLab, GitHub
// Classroom): one testsuite per program, one testcase per case, a failure
// carrying the case's first-difference report.
#pragma once

#include <string>
#include <vector>

#include "judge/grading/session.h"

namespace primora {

// The whole document, in the form of the Jenkins xUnit schema junit-10.xsd:
// <testsuites> of <testsuite name="PROGRAM" tests failures errors time
// timestamp>, each with its properties (seed, reference, box) and one
// <testcase name="GROUP: CASE" classname="PROGRAM.GROUP" time>; a failed
// case holds <failure message="REPORT" type="WHAT DIFFERS">REPORT</failure>.
// A program that was not graded is one failed testcase, "compile" or
// "start", with the reason. Each suite's properties also hold its rerun
// line and whether the run was interrupted.
std::string session_junit(const Session& s);

}  // namespace primora
