#include <string>

#include "os/os_process.h"
#include "tinctor/foundation/MvArguments.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvPipe.h"

bool LaunchProcess(const CMvString& program, const CMvString& arguments,
                   const CMvString& workingFolder, bool /*minimised*/, CMvPipe** pipe, bool wait) {
  if (pipe) *pipe = nullptr;
  mvos::SpawnRequest request;
  CMvString prog(program);
  // A program given in quotes is one name.
  if (prog.GetLength() >= 2 && prog.FirstChar() == '"' && prog.LastChar() == '"')
    prog = prog.Mid(1, prog.GetLength() - 2);
  request.argv.emplace_back(prog.GetText(), prog.GetLength());
  CMvArgumentList list;
  ParseCommandLine(list, arguments);
  for (CMvListNode* n = list.GetHeadPosition(); n; n = n->next) {
    const CMvString* a = CMvArgumentList::ItemOf(n);
    request.argv.emplace_back(a->GetText(), a->GetLength());
  }
  list.DeleteItems();
  request.workingFolder.assign(workingFolder.GetText(), workingFolder.GetLength());
  request.withPipes = pipe != nullptr;
  request.wait = wait;
  mvos::SpawnResult result;
  if (!mvos::Spawn(request, result)) return false;
  if (pipe) *pipe = new CMvPipe(result.readFd, result.writeFd, true);
  return true;
}
