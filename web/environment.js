// Under node, the program's environment is node's own, as a program's on the
// PC is its shell's: the simulated platform's settings (PIRT_SIM_*) reach it.
if (typeof process === 'object' && process.env) {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    for (var name in process.env) ENV[name] = process.env[name];
  });
}
