// Deployment settings the document falls back on.

declare global {
  interface Window {
    __ZENLARK_DEFAULTS__?: { gatewayUrl?: string };
  }
}

export const FALLBACK_GATEWAY_URL = "http://127.0.0.1:8787";
export const DOCUMENTATION_URL = "https://docs.zenlark.dev";
export const PRODUCT_WEB_ADDRESS = "zenlark.dev";
export const MAKER_WEB_ADDRESS = "mossgate.com";
export const APP_VERSION = "0.1.0";

/**
 * The host names its Gateway; a page the Gateway serves itself talks to its
 * own origin; anything else (a file, the dev server's custom scheme) uses
 * the local Gateway.
 */
export function defaultGatewayUrl(): string {
  const fromHost = window.__ZENLARK_DEFAULTS__?.gatewayUrl;
  if (fromHost) return fromHost;
  const { protocol, origin } = window.location;
  if ((protocol === "http:" || protocol === "https:") && !isViteDevServer()) return origin;
  return FALLBACK_GATEWAY_URL;
}

// The dev server serves the document but is not a Gateway.
function isViteDevServer(): boolean {
  return import.meta.env.DEV && window.location.port === "5173";
}
