import type { Delivery } from "../api";

export function DeliveryBox({ delivery }: { delivery: Delivery }) {
  return (
    <section className="zl-qa-delivery" aria-label="Delivery">
      <h4>Delivery</h4>
      {delivery.succeeded.map((channel) => (
        <p key={channel} className="zl-qa-success">
          ✓ {channel}
        </p>
      ))}
      {delivery.failed.map(({ channel, error }) => (
        <p key={channel} className="zl-qa-error">
          ✗ {channel}: {error}
        </p>
      ))}
    </section>
  );
}
