const http = require("node:http");

const port = Number(process.env.PORT) || 8080;

const server = http.createServer((req, res) => {
  const body = req.url === "/healthz" ? "ok\n" : "Hello from @NAME@\n";
  res.writeHead(200, { "Content-Type": "text/plain; charset=utf-8" });
  res.end(body);
});

server.listen(port, () => {
  console.log(`listening on :${port}`);
});
