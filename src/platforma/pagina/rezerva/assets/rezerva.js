// The built-in page, used only while frontend/dist has not been built: it shows the status and
// exercises the bridge (the ready handshake and the status refresh every 20 s).
const handler = window.webkit?.messageHandlers?.velkora;
const token = new URLSearchParams(location.search).get("token") ?? "";

async function apel(op, args = []) {
  if (handler) {
    const r = await handler.postMessage({ op, args });
    if (r && typeof r === "object" && "eroare" in r) throw new Error(r.eroare);
    return r?.ok ?? null;
  }
  const raspuns = await fetch(`/api/${op}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  const corp = await raspuns.json().catch(() => null);
  if (!raspuns.ok) throw new Error(corp?.eroare ?? `HTTP ${raspuns.status}`);
  return corp;
}

const app = document.getElementById("app");
app.innerHTML =
  '<header><span class="marca">V</span><b>Velkora</b><span id="stare">verific…</span></header>' +
  "<main>Pagina nu a fost construită (npm run build în frontend/).</main>";

async function reimprospateaza() {
  try {
    const s = await apel("StareaCurenta");
    document.getElementById("stare").textContent = s.stare;
  } catch (e) {
    document.getElementById("stare").textContent = "deconectat";
  }
}

window.__velkoraEvenimente = () => {};
if (handler) apel("__gata").catch(() => {});
reimprospateaza();
setInterval(reimprospateaza, 20000);
