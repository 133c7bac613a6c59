// JUnit XML of a graded class, as CI graders read it (Jenkins, GitLab, GitHub
// Classroom): one testsuite per program, one testcase per case, a failure
// carrying the case's first-difference report.
#pragma once

#include <string>
#include <vector>

#include "judge/grading/grades.h"

namespace primora {

// The whole document, in the form of the Jenkins xUnit schema junit-10.xsd:
// <testsuites> of <testsuite name="PROGRAM" tests failures errors time
// timestamp>, each with its properties (seed, reference, box) and one
// <testcase name="GROUP: CASE" classname="PROGRAM.GROUP" time>; a failed
// case holds <failure message="REPORT" type="WHAT DIFFERS">REPORT</failure>.
// A program that was not graded is one failed testcase, "compile" or
// "start", with the reason. timestamp is ISO 8601 without a zone.
std::string class_junit(const std::vector<GradedProgram>& programs, const ClassSummary& summary,
                        const std::string& timestamp);

}  // namespace primora
