// Preloaded into test servers (NODE_OPTIONS=--require): a listen() given only a port binds
// 127.0.0.1 instead of every interface, so nothing a test starts is reachable from outside.
const net = require("net");
const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (...args) {
  if (typeof args[0] === "number" || (typeof args[0] === "string" && /^\d+$/.test(args[0]))) {
    if (typeof args[1] !== "string") args.splice(1, 0, "127.0.0.1");
  }
  return listen.apply(this, args);
};
