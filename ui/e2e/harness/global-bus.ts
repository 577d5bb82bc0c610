// The run's private session bus (see session-bus.ts), started before any
// test file and ended after the last.
import { startSessionBus } from "./session-bus";

export async function setup(): Promise<() => Promise<void>> {
  const bus = await startSessionBus();
  // Test workers start after this and hand it to every process they start.
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  return async () => {
    await bus.stop();
    delete process.env.DBUS_SESSION_BUS_ADDRESS;
  };
}
