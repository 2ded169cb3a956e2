// The Vesk extension: starts `orvanta --lsp` for .oxa files and talks to it
// over standard input and output.
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration("vesk").get("orvantaPath") || "orvanta";
  const server = { command, args: ["--lsp"], transport: TransportKind.stdio };
  client = new LanguageClient("vesk", "Vesk (orvanta --lsp)",
    { run: server, debug: server },
    { documentSelector: [{ scheme: "file", language: "vesk" }, { scheme: "untitled", language: "vesk" }] });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
