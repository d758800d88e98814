// What a check child tells its parent, one line each on the check's own
// channel (check_child_message.h: a pipe the parent hands the child before the
// module is loaded, each line carrying the run's token), and the parent's
// reading of it. What the module writes to standard output or standard error
// never reaches the channel. The child writes as it goes, so what it found
// before its module took it down still arrives:
//   pass|warning|failure TEXT[<tab>CAUSE[<tab>RULE]]   a finding (CAUSE: the fault behind it, when other
//                                           checks meet it too; RULE: the rule it is about, when one check owns it)
//   repeat N failure TEXT                   that finding was seen N times in all
//   hung ROUTINE                            the routine did not return; later checks spare it
//   slow ROUTINE<tab>WHY                    the routine returns, but too slowly for later checks to call it
//   skipped ROUTINE                         this check needed a routine that hung or was too slow before
//   ended ROUTINE                           the process is ending, by ExitProcess, while ROUTINE ran
//                                           (the checker's own ends never say this)
// where ROUTINE is the routine's fields (routineCode in routine_call.h), which
// the parent names in words and hands back to the next child as they are.
//   done                                    the check ran to its end
#pragma once

#include <string>

#include "check_child_message.h"
#include "guard.h"

// In a check child, before anything else: takes the channel and token the
// parent greets it with on standard input, and closes standard input so the
// module finds nothing there. False when no greeting came (a child started
// by hand): the messages then go to standard output.
bool openParentChannel();
// In a check child that runs several checks, before each: an end of the
// process from here on is worth telling again.
void startChildCheck();
// At the end of each check of a child: what the module printed in it is
// handed to the parent (which reads it as the child goes) before "done" says
// the check is over, so the parent lists the printing under this check.
void writeCheckDone();
// Where the checks run in this process: a module that ends it through
// ExitProcess is named on standard error, and the run ends with exit code 1,
// never the module's. letProcessEnd() before the checker's own end.
void catchModuleExit();
void letProcessEnd();

// What the guard calls in a check child when the module crashes, hangs or
// runs out of time: the findings that say so, written without the heap.
extern const FaultReport childFaultReport;
// And when the module calls a host service the host does not offer, just before the process ends.
void reportUnofferedSlot(const char* what);
// In a check child, what the machine lacks to serve the checks, told the parent
// on the channel just before the process ends: the parent takes a child's word
// for it only from there, not from its exit code, which a module can choose.
// Nothing where there is no parent's channel.
void reportEnvironment(const char* words);
