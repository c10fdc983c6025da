// The module's start in either place it runs. Under node the program runs
// as on the PC: the machine's files at their own paths (node's file system
// mounted at each top folder but the module's own /dev and /proc), the
// working folder node's, the environment node's (the PIRT_SIM_* settings),
// the .wasm read from beside the .js (Debian's emscripten would fetch it,
// which node cannot by a path). In a page (page.html) nothing here applies.
if (typeof process === 'object' && process.versions && process.versions.node) {
  Module['instantiateWasm'] = function (imports, done) {
    var bytes = require('fs').readFileSync(wasmBinaryFile);
    WebAssembly.instantiate(bytes, imports).then(function (r) { done(r.instance, r.module); });
    return {};
  };
  // The standard streams byte for byte, as the program writes and reads
  // them (the module's own would end lines and decode UTF-8).
  var nodefs = require('fs'), waiting = { 1: [], 2: [] };
  var flush = function (fd) {
    if (waiting[fd].length) nodefs.writeSync(fd, Buffer.from(waiting[fd]));
    waiting[fd] = [];
  };
  var put = function (fd) {
    return function (c) {
      if (c === null) return;
      waiting[fd].push(c & 255);
      if (fd === 2 || waiting[fd].length >= 4096) flush(fd);
    };
  };
  Module['stdout'] = put(1);
  Module['stderr'] = put(2);
  // Node reads only by waiting, but a program that polls its keys asks how
  // many bytes wait (FIONREAD): a pipe or a terminal is read ahead through a
  // descriptor of its own that never waits, a file (which never waits)
  // through its own; the bytes read ahead come first. The descriptor is
  // opened at the first question, by a program that polls.
  var ahead = [], peek = null;
  var readahead = function () {
    if (peek === null) {
      try {
        peek = nodefs.fstatSync(0).isFile() ? 0
             : nodefs.openSync('/dev/stdin', nodefs.constants.O_RDONLY | nodefs.constants.O_NONBLOCK);
      } catch (e) { peek = -1; }
    }
    var chunk = Buffer.alloc(4096), n = 0;
    try { n = peek < 0 ? 0 : nodefs.readSync(peek, chunk, 0, chunk.length, null); } catch (e) { n = 0; /* none yet */ }
    for (var i = 0; i < n; ++i) ahead.push(chunk[i]);
  };
  Module['stdin'] = function () {
    if (ahead.length) return ahead.shift();
    var one = Buffer.alloc(1);
    flush(1);
    try {
      return nodefs.readSync(0, one, 0, 1, null) === 1 ? one[0] : null;
    } catch (e) {
      return null;
    }
  };
  var FIONREAD = 0x541b, ENOTTY = 59;  // emscripten's numbers
  var answerwaiting = function () {
    var ops = FS.streams[0] && FS.streams[0].stream_ops;
    if (!ops || ops.ioctl) return;
    ops.ioctl = function (stream, cmd, arg) {
      if (cmd !== FIONREAD) throw new FS.ErrnoError(ENOTTY);
      if (!ahead.length) readahead();
      HEAP32[arg >> 2] = ahead.length;
      return 0;
    };
  };
  process.on('exit', function () { flush(1); flush(2); });
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addOnPreMain(answerwaiting);  // once the standard streams are open
    var fs = require('fs');
    fs.readdirSync('/').forEach(function (name) {
      if (name === 'dev' || name === 'proc') return;
      var at = '/' + name;
      try {
        if (!fs.statSync(at).isDirectory()) return;
        try { FS.mkdir(at); } catch (e) { /* the module has it: mounted over */ }
        FS.mount(NODEFS, { root: at }, at);
      } catch (e) { /* a folder node cannot read stays the module's */ }
    });
    // The machine's processor information, which /proc of its own lacks:
    // the board revision report reads it.
    try { FS.writeFile('/proc/cpuinfo', fs.readFileSync('/proc/cpuinfo')); } catch (e) { /* none there */ }
    FS.chdir(process.cwd());
    // ENV is the module's only where its C library reads the environment (a
    // program of the simulated platform does; pirt::pirt's need not).
    if (typeof ENV === 'object') for (var n in process.env) ENV[n] = process.env[n];
  });
}
